#pragma once

#include <QByteArrayView>
#include <QString>

// The keys of parsed objects, kept for the life of the program: a key made
// from this table is a view of its text, and copying or dropping one counts
// no references. Every member of every record holds its key, so those counts
// (atomic, one per member made and one per member freed) were a large part
// of the cost of a big reply. Keys are a small, fixed vocabulary; the table
// stops taking new ones at a bound, after which keys are ordinary strings.
namespace json_keys {
// The lasting text of an ASCII key.
QString lasting(QByteArrayView ascii);
}  // namespace json_keys
