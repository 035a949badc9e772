#pragma once

#include <QString>

#include "utils/text_form_exception.h"

// A text that does not have the expected form (a strict date, a number).
// Text form "FormatException: <message>".
class FormatException : public TextFormException {
public:
    explicit FormatException(QString message) : m_message(std::move(message)) {}
    const QString& message() const { return m_message; }
    QString toString() const override { return QStringLiteral("FormatException: ") + m_message; }
    FailureReason describe() const override {
        FailureReason failure;
        failure.kind = FailureKind::Format;
        failure.text = toString();
        return failure;
    }
    const char* what() const noexcept override { return "FormatException"; }

private:
    QString m_message;
};
