#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>
#include <ctime>

#include "utils/ordered_json.h"

// JSON written with single quotes in test tables, so rows stay readable
// without escaping: json("{'id': 12}").
inline QByteArray jsonText(const char* singleQuoted) {
    QByteArray text(singleQuoted);
    text.replace('\'', '"');
    return text;
}

inline OrderedJson json(const QByteArray& text) {
    QString error;
    OrderedJson value = OrderedJson::parse(text, &error);
    if (!error.isEmpty()) qFatal("bad test JSON: %s", qPrintable(error));
    return value;
}

inline OrderedJson json(const char* singleQuoted) {
    return json(jsonText(singleQuoted));
}

// A file under tests/fixtures/models, surrounding blanks dropped.
inline QByteArray fixtureBytes(const QString& name) {
    QFile file(QStringLiteral(QUORVEL_TEST_FIXTURES "/models/") + name);
    if (!file.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", qPrintable(name));
    return file.readAll().trimmed();
}

// Each key of `expected` must be in `actual` with the same value and kind
// (an integer 5 is not a real 5.0).
inline bool containsSubset(const OrderedJson& actual, const OrderedJson& expected,
                           QByteArray* mismatch) {
    for (const auto& [key, value] : expected.members()) {
        const OrderedJson* found = actual.find(key);
        if (!found || !(*found == value)) {
            *mismatch = key.toUtf8() + ": got " + (found ? found->toJson() : "(missing)") +
                        ", expected " + value.toJson();
            return false;
        }
    }
    return true;
}

#define COMPARE_SUBSET(actual, expected)                                                     \
    do {                                                                                     \
        QByteArray mismatch_;                                                                \
        if (!containsSubset((actual), (expected), &mismatch_)) QFAIL(mismatch_.constData()); \
    } while (false)

// Local dates in the tests are São Paulo's (UTC-3, no daylight saving now).
inline void useSaoPauloTime() {
    qputenv("TZ", "America/Sao_Paulo");
    tzset();
}
