#pragma once

#include <QString>
#include <exception>

// A failure of the program's own that has a text form ("<Kind>: <message>"),
// the form that ends up inside longer messages when one failure is wrapped
// into another and in "Erro ao <ação>: <detalhe>".
class TextFormException : public std::exception {
public:
    virtual QString toString() const = 0;
};

// Text form of whatever was caught.
QString exceptionText(std::exception_ptr error);
