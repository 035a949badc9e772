#pragma once

#include <QString>

#include "utils/text_form_exception.h"

// The backend client's failure. Its text form is what ends up inside longer
// messages when one failure is wrapped into another.
class ApiException : public TextFormException {
public:
    explicit ApiException(QString message, int statusCode = 0, bool outcomeUnknown = false)
        : m_message(std::move(message)) {
        m_reason.status = statusCode;
        m_reason.outcomeUnknown = outcomeUnknown;
    }
    // A failure that tells callers more than its text: its kind, the status,
    // the backend's words and whether the outcome is unknown (the text of
    // `reason` is not used).
    ApiException(QString message, FailureReason reason)
        : m_message(std::move(message)), m_reason(std::move(reason)) {}
    const QString& message() const { return m_message; }
    // The HTTP status of the error reply this failure came from, 0 otherwise.
    int statusCode() const { return m_reason.status; }
    // The request reached the backend and no answer tells what it did (the
    // wait ran out, the connection fell after sending, a 5xx, a cut or
    // unreadable reply): it may have been carried out. A request that moves
    // money must not be sent again before reading back what the backend holds.
    bool outcomeUnknown() const { return m_reason.outcomeUnknown; }
    // The same failure, marked as of unknown outcome.
    ApiException asOutcomeUnknown() const {
        FailureReason reason = m_reason;
        reason.outcomeUnknown = true;
        return ApiException(m_message, std::move(reason));
    }
    QString toString() const override { return QStringLiteral("ApiException: ") + m_message; }
    FailureReason describe() const override {
        FailureReason failure = m_reason;
        failure.text = toString();
        return failure;
    }
    const char* what() const noexcept override { return "ApiException"; }

private:
    QString m_message;
    FailureReason m_reason;
};
