#pragma once

#include <QString>

#include "utils/text_form_exception.h"

// The backend client's failure. Its text form is what ends up inside longer
// messages when one failure is wrapped into another.
class ApiException : public TextFormException {
public:
    explicit ApiException(QString message, int statusCode = 0)
        : m_message(std::move(message)), m_statusCode(statusCode) {}
    const QString& message() const { return m_message; }
    // The HTTP status of the error reply this failure came from, 0 otherwise.
    int statusCode() const { return m_statusCode; }
    QString toString() const override { return QStringLiteral("ApiException: ") + m_message; }
    const char* what() const noexcept override { return "ApiException"; }

private:
    QString m_message;
    int m_statusCode = 0;
};
