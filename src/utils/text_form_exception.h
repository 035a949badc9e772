#pragma once

#include <QString>
#include <exception>

#include "utils/failure.h"

// A failure of the program's own that has a text form ("<Kind>: <message>"),
// the form that ends up inside longer messages when one failure is wrapped
// into another and in "Erro ao <ação>: <detalhe>".
class TextFormException : public std::exception {
public:
    virtual QString toString() const = 0;
    // The failure as callers read it; a plain one of kind Other by default.
    virtual FailureReason describe() const;
};

// Text form of whatever was caught.
QString exceptionText(std::exception_ptr error);
// Whatever was caught, as callers read it.
FailureReason failureOf(std::exception_ptr error);
