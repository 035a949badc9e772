/*
 * Splits a multipart/form-data body into its parts. The boundary comes from the content type. The
 * parser then walks from delimiter to delimiter, reads each part's headers for its field name,
 * file name and content type, and takes the bytes up to the CRLF before the next delimiter as its
 * data. A break in that structure, a part without a name or too many parts makes the whole body
 * invalid, rather than giving a partial list.
 */
#include "multipart_form.h"

namespace devbackend {

namespace {

// Checked after appending, so 32 parts pass and a 33rd refuses the body.
constexpr int kMaxParts = 32;

// The media type is compared case-insensitively, and only the first boundary parameter counts. For
// `multipart/form-data; boundary="xyz"` the result is xyz. An empty boundary, or one over 200
// bytes, gives an empty result, which the caller treats as not multipart.
QByteArray boundaryOf(const QByteArray& contentType) {
    const QList<QByteArray> params = contentType.split(';');
    if (params.isEmpty() || params.first().trimmed().toLower() != "multipart/form-data") return {};
    for (qsizetype i = 1; i < params.size(); ++i) {
        const QByteArray param = params[i].trimmed();
        if (!param.toLower().startsWith("boundary=")) continue;
        QByteArray value = param.mid(9).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        if (value.isEmpty() || value.size() > 200) return {};
        return value;
    }
    return {};
}

// The value of `key="..."` (or unquoted) in a Content-Disposition header.
QString dispositionParam(const QByteArray& header, const QByteArray& key) {
    for (const QByteArray& raw : header.split(';')) {
        const QByteArray param = raw.trimmed();
        const qsizetype eq = param.indexOf('=');
        // The whole key is compared, so looking up name never matches filename.
        if (eq <= 0 || param.left(eq).trimmed().toLower() != key) continue;
        QByteArray value = param.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return QString::fromUtf8(value);
    }
    return {};
}

}  // namespace

std::optional<QList<FormPart>> parseMultipartForm(const QByteArray& body,
                                                  const QByteArray& contentType) {
    const QByteArray boundary = boundaryOf(contentType);
    if (boundary.isEmpty()) return std::nullopt;
    const QByteArray delimiter = "--" + boundary;

    // Anything before the first delimiter is skipped.
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0) return std::nullopt;
    QList<FormPart> parts;
    while (true) {
        pos += delimiter.size();
        // Returns the parts gathered so far, so a body that opens with the closing delimiter gives
        // an empty list.
        if (body.mid(pos, 2) == "--") return parts;  // closing delimiter
        if (body.mid(pos, 2) != "\r\n") return std::nullopt;
        pos += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
        if (headersEnd < 0) return std::nullopt;
        FormPart part;
        // Splitting on '\n' and trimming also strips the '\r' of each header line.
        for (const QByteArray& line : body.mid(pos, headersEnd - pos).split('\n')) {
            const QByteArray header = line.trimmed();
            const qsizetype colon = header.indexOf(':');
            if (colon <= 0) continue;
            const QByteArray name = header.left(colon).trimmed().toLower();
            const QByteArray value = header.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = dispositionParam(value, "name");
                part.fileName = dispositionParam(value, "filename");
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        const qsizetype dataStart = headersEnd + 4;
        // Data is taken raw, with no transfer decoding; a delimiter not preceded by CRLF is not
        // taken as the end of the part.
        const qsizetype next = body.indexOf("\r\n" + delimiter, dataStart);
        if (next < 0) return std::nullopt;
        part.data = body.mid(dataStart, next - dataStart);
        if (part.name.isEmpty()) return std::nullopt;
        parts.append(part);
        if (parts.size() > kMaxParts) return std::nullopt;
        // Leaves pos at the start of the delimiter, so the loop's first step moves past it.
        pos = next + 2;
    }
}

}  // namespace devbackend
