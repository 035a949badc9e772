#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace devbackend {

struct FormPart {
    QString name;
    QString fileName;  // empty for a text field
    QByteArray contentType;
    QByteArray data;
};

// Parts of a multipart/form-data body, or none when the body does not follow
// the boundary of its content type.
std::optional<QList<FormPart>> parseMultipartForm(const QByteArray& body,
                                                  const QByteArray& contentType);

}  // namespace devbackend
