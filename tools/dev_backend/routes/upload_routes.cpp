// Product pictures: multipart upload, delete, and serving them under the site
// root where the client forms picture URLs ("/backend/uploads/" + stored path).
#include <QJsonObject>
#include <algorithm>

#include "json_input.h"
#include "multipart_form.h"
#include "route_helpers.h"

namespace devbackend::upload_routes {

namespace {

// The limit is 10 MiB: exactly 10485760 bytes are accepted, and one byte more gets a 413.
constexpr qsizetype kMaxPictureBytes = 10 * 1024 * 1024;
// This prefix is both stripped by storedKey and used as the prefix of the public serving route, so
// the client's picture URLs resolve here.
const QString kSiteUploads = QStringLiteral("/backend/uploads/");

// The content type is stored with the picture and returned when serving it. The extension names
// the generated stored path.
struct ImageKind {
    QByteArray contentType;
    QString extension;
};

// Judged by the bytes, never by the name the client gave the file.
std::optional<ImageKind> imageKind(const QByteArray& data) {
    if (data.startsWith("\xFF\xD8\xFF")) return ImageKind{"image/jpeg", QStringLiteral("jpg")};
    if (data.startsWith("\x89PNG\r\n\x1A\n")) return ImageKind{"image/png", QStringLiteral("png")};
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return ImageKind{"image/gif", QStringLiteral("gif")};
    if (data.startsWith("BM")) return ImageKind{"image/bmp", QStringLiteral("bmp")};
    if (data.size() >= 12 && data.startsWith("RIFF") && data.mid(8, 4) == "WEBP")
        return ImageKind{"image/webp", QStringLiteral("webp")};
    if (data.startsWith(QByteArray("II*\0", 4)) || data.startsWith(QByteArray("MM\0*", 4)))
        return ImageKind{"image/tiff", QStringLiteral("tif")};
    return std::nullopt;
}

// Compares the key against every product's photoPath, across all companies, so stored paths must
// be in the key form storedKey produces.
bool referenced(const BackendState& s, const QString& path) {
    return std::any_of(s.products.begin(), s.products.end(),
                       [&](const Product& p) { return p.photoPath == path; });
}

// The stored key of a path the client may hold in either form.
QString storedKey(QString path) {
    // Example: "/backend/uploads/products/ab.png" becomes "products/ab.png", while
    // "products/ab.png" is returned unchanged.
    path = path.trimmed();
    if (path.startsWith(kSiteUploads)) path = path.mid(kSiteUploads.size());
    return path;
}

// The checks run in order: permission, multipart parsing, subfolder, product existence, file
// presence, size, then content-based format. The client sees the first failure. product_id is only
// checked for existence and is not stored with the picture.
ApiReply upload(Backend& backend, ApiRequest& request) {
    requirePermission(backend, request, QStringLiteral("produtos"));
    BackendState& s = backend.state;
    const qint64 companyId = request.signedIn().companyId;
    if (!request.contentType.toLower().startsWith("multipart/form-data"))
        throw HttpError{400, QStringLiteral("Envie a imagem como multipart/form-data")};
    const auto parts = parseMultipartForm(request.body, request.contentType);
    if (!parts) throw HttpError{400, QStringLiteral("Formulário multipart inválido")};

    QJsonObject fields;
    const FormPart* file = nullptr;
    for (const FormPart& part : *parts) {
        // Only the first part named "file" is taken as the picture. Other parts with no file name
        // and at most 1000 bytes become text fields read through BodyReader, and the rest are
        // dropped.
        if (part.name == QLatin1String("file") && !file)
            file = &part;
        else if (part.fileName.isEmpty() && part.data.size() <= 1000)
            fields.insert(part.name, QString::fromUtf8(part.data));
    }
    const BodyReader r(fields);
    const QString subfolder =
        r.optionalText(QStringLiteral("subfolder")).value_or(QStringLiteral("products"));
    if (subfolder != QLatin1String("products"))
        throw HttpError{422, QStringLiteral("Pasta de destino inválida")};
    if (const auto productId =
            r.optionalInteger(QStringLiteral("product_id"), 1, 1'000'000'000'000);
        productId && !s.product(companyId, *productId))
        throw HttpError{404, QStringLiteral("Produto não encontrado")};
    if (!file || file->data.isEmpty())
        throw HttpError{422, QStringLiteral("Arquivo de imagem não enviado")};
    if (file->data.size() > kMaxPictureBytes)
        throw HttpError{413, QStringLiteral("Imagem grande demais (máximo de 10 MB)")};
    const auto kind = imageKind(file->data);
    if (!kind) throw HttpError{415, QStringLiteral("Formato de imagem não suportado")};

    // The picture being replaced goes, unless a saved product still shows it.
    if (const auto old = r.optionalText(QStringLiteral("old_image_path"), 500)) {
        const QString key = storedKey(*old);
        auto it = s.pictures.find(key);
        if (it != s.pictures.end() && it->companyId == companyId && !referenced(s, key))
            s.pictures.erase(it);
    }
    // The name and extension come from randomHex and the detected kind, so the client's file name
    // never reaches the stored path.
    const QString path = QStringLiteral("products/%1.%2").arg(randomHex(16), kind->extension);
    s.pictures.insert(path, StoredPicture{companyId, file->data, kind->contentType});
    // compressed_size is simply the stored byte count, because the bytes are kept exactly as
    // received.
    return ApiReply::ok(QJsonObject{{QStringLiteral("path"), path},
                                    {QStringLiteral("compressed_size"), qint64(file->data.size())}},
                        QStringLiteral("Imagem enviada com sucesso"));
}

// A path in either form is accepted. Another company's picture gets the same 404 as a missing one,
// and a picture a product still uses is refused rather than erased.
ApiReply remove(Backend& backend, ApiRequest& request) {
    requirePermission(backend, request, QStringLiteral("produtos"));
    BackendState& s = backend.state;
    const QString key = storedKey(request.queryValue(QStringLiteral("path")));
    if (key.isEmpty()) throw HttpError{400, QStringLiteral("Parâmetro \"path\" é obrigatório")};
    auto it = s.pictures.find(key);
    if (it == s.pictures.end() || it->companyId != request.signedIn().companyId)
        throw HttpError{404, QStringLiteral("Imagem não encontrada")};
    if (referenced(s, key))
        return ApiReply::refused(QStringLiteral("Imagem em uso por um produto"));
    s.pictures.erase(it);
    return ApiReply::ok(QJsonObject{{QStringLiteral("path"), key}},
                        QStringLiteral("Imagem removida com sucesso"));
}

// Public and without a company check. Prefixing "products/" limits lookups to keys under that
// folder.
ApiReply serve(Backend& backend, ApiRequest& request) {
    const QString key = QStringLiteral("products/") + request.args.value(0);
    const auto it = backend.state.pictures.constFind(key);
    if (it == backend.state.pictures.constEnd())
        throw HttpError{404, QStringLiteral("Imagem não encontrada")};
    return ApiReply::raw(it->bytes, it->contentType);
}

}  // namespace

void registerRoutes(RouteTable& routes, Backend& backend) {
    Backend* b = &backend;
    routes.add("POST", QStringLiteral("upload"), Access::SignedIn,
               [b](ApiRequest& r) { return upload(*b, r); });
    routes.add("DELETE", QStringLiteral("upload"), Access::SignedIn,
               [b](ApiRequest& r) { return remove(*b, r); });
    // Pictures load like any web image: no login header.
    routes.add("GET", kSiteUploads + QStringLiteral("products/{}"), Access::Public,
               [b](ApiRequest& r) { return serve(*b, r); });
}

}  // namespace devbackend::upload_routes
