#pragma once

#include <QByteArray>
#include <QString>

#include "utils/text_form_exception.h"

// A reply value of another JSON kind than a strict mapping accepts (a number
// where a text must stand, a text id where only an integer will do). The
// mapping fails as a whole: half a record is worse than none.
// Text form "TypeError: "<key>" holds <kind>, expected <kind>".
class JsonTypeError : public TextFormException {
public:
    JsonTypeError(const QString& key, const QString& found, const QString& expected)
        : m_message(QStringLiteral("\"%1\" holds %2, expected %3").arg(key, found, expected)),
          m_what(toString().toUtf8()) {}

    const QString& message() const { return m_message; }
    QString toString() const override { return QStringLiteral("TypeError: ") + m_message; }
    FailureReason describe() const override {
        FailureReason failure;
        failure.kind = FailureKind::Format;
        failure.text = toString();
        return failure;
    }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};
