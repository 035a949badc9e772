#pragma once

#include <QString>
#include <exception>

#include "utils/failure.h"

// What a message to the user embeds of a failure ("Erro ao <ação>:
// <detalhe>"): the failure's own words without the class names of its text
// form ("Erro de conexão: ApiException: Quebrou" reads "Erro de conexão:
// Quebrou"), and for a reply that could not be read, what that means.
// Never a class name, never a transport word glued to a prefix.
QString failureDetail(const FailureReason& failure);
// Whatever was caught, put the same way.
QString exceptionDetail(std::exception_ptr error);
