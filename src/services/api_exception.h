#pragma once

#include <QString>

#include "utils/text_form_exception.h"

// The backend client's failure. Its text form is what ends up inside longer
// messages when one failure is wrapped into another.
class ApiException : public TextFormException {
public:
    explicit ApiException(QString message, int statusCode = 0, bool outcomeUnknown = false)
        : m_message(std::move(message)),
          m_statusCode(statusCode),
          m_outcomeUnknown(outcomeUnknown) {}
    const QString& message() const { return m_message; }
    // The HTTP status of the error reply this failure came from, 0 otherwise.
    int statusCode() const { return m_statusCode; }
    // The request reached the backend and no answer tells what it did (the
    // wait ran out, the connection fell after sending, a 5xx, a cut or
    // unreadable reply): it may have been carried out. A request that moves
    // money must not be sent again before reading back what the backend holds.
    bool outcomeUnknown() const { return m_outcomeUnknown; }
    // The same failure, marked as of unknown outcome.
    ApiException asOutcomeUnknown() const { return ApiException(m_message, m_statusCode, true); }
    QString toString() const override { return QStringLiteral("ApiException: ") + m_message; }
    const char* what() const noexcept override { return "ApiException"; }

private:
    QString m_message;
    int m_statusCode = 0;
    bool m_outcomeUnknown = false;
};
