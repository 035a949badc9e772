#pragma once

#include <QString>
#include <exception>

// A text that does not have the expected form (a strict date, a number).
// Text form "FormatException: <message>".
class FormatException : public std::exception {
public:
    explicit FormatException(QString message) : m_message(std::move(message)) {}
    const QString& message() const { return m_message; }
    QString toString() const { return QStringLiteral("FormatException: ") + m_message; }
    const char* what() const noexcept override { return "FormatException"; }

private:
    QString m_message;
};
