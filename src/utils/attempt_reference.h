#pragma once

#include <QString>

// A till's reference of one attempt at a request that moves money, carried
// at the end of the record's notes as " (ref. 5997f196615b)": a read-back
// knows the record by it, never by an amount or a total another till can
// move. The seller never reads it: notes are shown without it.
namespace attempt_reference {

// Twelve lower-case hex digits, new for each attempt.
QString make();
// `text` followed by the reference; the reference alone when `text` is empty.
QString appendTo(const QString& text, const QString& reference);
// The reference carried at the end of `notes`, or empty.
QString of(const QString& notes);
// `notes` as the seller wrote them: without the reference at its end.
QString withoutReference(const QString& notes);

}  // namespace attempt_reference
