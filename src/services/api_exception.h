#pragma once

#include <QString>
#include <exception>

// The backend client's failure. Its text form is what ends up inside longer
// messages when one failure is wrapped into another.
class ApiException : public std::exception {
public:
    explicit ApiException(QString message) : m_message(std::move(message)) {}
    const QString& message() const { return m_message; }
    QString toString() const { return QStringLiteral("ApiException: ") + m_message; }
    const char* what() const noexcept override { return "ApiException"; }

private:
    QString m_message;
};
