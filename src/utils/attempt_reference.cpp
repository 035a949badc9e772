/*
 * Appends a short random reference as a trailing "(ref. …)" mark to text, and later reads that
 * reference back or strips the mark, all through one shared end-of-text pattern.
 */
#include "utils/attempt_reference.h"

#include <QRegularExpression>
#include <QUuid>

namespace attempt_reference {

namespace {
// Blanks around it are tolerated: a backend may trim or pad what it stores.
const QRegularExpression& trailingReference() {
    static const QRegularExpression re(QStringLiteral(R"((?:^|\s+)\(ref\. ([0-9a-f]{12})\)\s*$)"));
    return re;
}
}  // namespace

QString make() {
    // Id128 yields lowercase hex without braces or dashes, so these 12 characters fit the
    // pattern's [0-9a-f]{12}.
    return QUuid::createUuid().toString(QUuid::Id128).left(12);
}

QString appendTo(const QString& text, const QString& reference) {
    const QString mark = QStringLiteral("(ref. ") + reference + u')';
    return text.isEmpty() ? mark : text + u' ' + mark;
}

QString of(const QString& notes) {
    const QRegularExpressionMatch match = trailingReference().match(notes);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString withoutReference(const QString& notes) {
    const QRegularExpressionMatch match = trailingReference().match(notes);
    // The match begins at the blanks before the mark, so the space appendTo added goes too.
    return match.hasMatch() ? notes.left(match.capturedStart(0)) : notes;
}

}  // namespace attempt_reference
