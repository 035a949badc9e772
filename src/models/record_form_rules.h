#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The checks of the category and grid forms, run when a save starts. Every
// length is counted in UTF-16 code units on the text without its surrounding
// white space. None means the text passes.
namespace record_form {

// `emptyMessage` names the record ("Nome da categoria é obrigatório").
std::optional<QString> nameError(const QString& text, const QString& emptyMessage);
std::optional<QString> descriptionError(const QString& text);

// One message (or none) per value field, in field order: a value of more than
// 50 characters, then one equal to another non-empty field when both are
// trimmed and lower-cased. Every member of a duplicate set is marked, and
// empty fields are never marked.
QList<std::optional<QString>> valueErrors(const QStringList& values);

// The values a new grid is created with: trimmed, empty ones left out, in
// field order, letter case as typed.
QStringList collectValues(const QStringList& values);

// The description a record takes: trimmed, none when nothing is left.
std::optional<QString> descriptionOf(const QString& text);

}  // namespace record_form
