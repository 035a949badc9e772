#pragma once

#include <QString>

#include "utils/text_form_exception.h"

// The plain failure of services other than the backend client; text form
// "Exception: <message>".
class AppException : public TextFormException {
public:
    explicit AppException(QString message) : m_message(std::move(message)) {}
    const QString& message() const { return m_message; }
    QString toString() const override { return QStringLiteral("Exception: ") + m_message; }
    const char* what() const noexcept override { return "Exception"; }

private:
    QString m_message;
};
