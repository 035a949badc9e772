#pragma once

#include <QString>

#include "utils/text_form_exception.h"

// The plain failure of services other than the backend client; text form
// "Exception: <message>".
class AppException : public TextFormException {
public:
    explicit AppException(QString message) : m_message(std::move(message)) {}
    // A failure that tells callers more than its text: its kind, the status
    // and the refusal's words (the text of `reason` is not used).
    AppException(QString message, FailureReason reason)
        : m_message(std::move(message)), m_reason(std::move(reason)) {}
    // Nobody is signed in: there is no login token to send.
    static AppException notSignedIn(QString message) {
        FailureReason reason;
        reason.kind = FailureKind::NotSignedIn;
        return AppException(std::move(message), std::move(reason));
    }
    const QString& message() const { return m_message; }
    QString toString() const override { return QStringLiteral("Exception: ") + m_message; }
    FailureReason describe() const override {
        FailureReason failure = m_reason;
        failure.text = toString();
        return failure;
    }
    const char* what() const noexcept override { return "Exception"; }

private:
    QString m_message;
    FailureReason m_reason;
};
