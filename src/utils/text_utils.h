#pragma once

#include <QString>

// Tidies the spacing and capitals of product names and descriptions as they
// are typed, so the catalogue reads the same whoever filled it in.
class TextUtils {
public:
    TextUtils() = delete;

    // Trimmed, all lower case but the first character: "NOTEBOOK Dell" gives
    // "Notebook dell".
    static QString capitalizeFirstLetter(const QString& text);
    // Trimmed, every run of white space (line breaks included) one space,
    // then capitalised.
    static QString formatProductName(const QString& text);
    // Trimmed, runs of spaces and tabs one space (line breaks kept),
    // capitalised, and a letter a to z that starts a sentence (after ".", "!"
    // or "?" and white space) upper-cased.
    static QString formatDescription(const QString& text);
    // A count with its noun in the singular for exactly one and in the
    // plural otherwise (zero included, as Portuguese reads it):
    // countText(1, "produto", "produtos") gives "1 produto".
    static QString countText(qint64 count, const QString& one, const QString& many);
};
