#pragma once

#include <QString>
#include <exception>

// The plain failure of services other than the backend client; text form
// "Exception: <message>".
class AppException : public std::exception {
public:
    explicit AppException(QString message) : m_message(std::move(message)) {}
    const QString& message() const { return m_message; }
    QString toString() const { return QStringLiteral("Exception: ") + m_message; }
    const char* what() const noexcept override { return "Exception"; }

private:
    QString m_message;
};

// Text form of whatever was caught, for the "Erro ao <ação>: <detalhe>" messages.
QString exceptionText(std::exception_ptr error);
