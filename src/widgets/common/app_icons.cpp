#include "widgets/common/app_icons.h"

#include <QCoreApplication>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QResource>
#include <QSvgRenderer>

#include <algorithm>
#include <iterator>
#include <optional>

// Outside any namespace, as Q_INIT_RESOURCE requires: the resources live in
// a static library, so something must reference them or the linker drops them.
static void initProgramResources() {
    Q_INIT_RESOURCE(resources);
}

namespace {

struct IconCodepoint {
    const char* name;
    char32_t codepoint;
};

// Every name the font turns into one glyph through its ligatures, sorted by
// name. Looking a name up here instead of shaping it keeps the font out of
// the font database: registering it and shaping the first names cost more
// than everything else the login page does before its first frame.
constexpr IconCodepoint kCodepoints[] = {
#include "widgets/common/icon_codepoints.inc"
};

std::optional<char32_t> codepointOf(const QString& name) {
    const QByteArray key = name.toLatin1();
    const auto* end = std::end(kCodepoints);
    const auto* found = std::lower_bound(
        std::begin(kCodepoints), end, key,
        [](const IconCodepoint& entry, const QByteArray& k) { return k.compare(entry.name) > 0; });
    if (found == end || key.compare(found->name) != 0) return std::nullopt;
    return found->codepoint;
}

// The font as built into the program. rcc leaves it uncompressed (it gains
// too little), so it is read where it lies in the executable's read-only data
// and only the pages the glyphs need are ever loaded: a copy would keep the
// whole file (~350 KB, 512 KB as read) on the heap for the whole run.
const QByteArray& fontData() {
    static const QByteArray data = [] {
        AppIcons::ensureResources();
        const QResource font(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        if (!font.isValid()) return QByteArray();
        if (font.compressionAlgorithm() != QResource::NoCompression) return font.uncompressedData();
        return QByteArray::fromRawData(reinterpret_cast<const char*>(font.data()),
                                       qsizetype(font.size()));
    }();
    return data;
}

// One raw font per drawn size (each has its own engine and glyph cache),
// let go with the application: a font engine must not outlive the font
// database that made it. Sizes are cloned from the first font: only that
// one asks fontconfig for its rendering settings, a query that costs as much
// as drawing the whole login page's icons.
QHash<int, QRawFont>* g_rawFonts = nullptr;

QRawFont rawFont(int pixelSize) {
    if (!g_rawFonts) {
        g_rawFonts = new QHash<int, QRawFont>;
        qAddPostRoutine([] {
            delete g_rawFonts;
            g_rawFonts = nullptr;
        });
    }
    auto it = g_rawFonts->find(pixelSize);
    if (it != g_rawFonts->end()) return *it;
    QRawFont font;
    if (g_rawFonts->isEmpty()) {
        font = QRawFont(fontData(), pixelSize, QFont::PreferNoHinting);
    } else {
        font = g_rawFonts->begin().value();
        font.setPixelSize(pixelSize);
    }
    return *g_rawFonts->insert(pixelSize, font);
}

// A painter leaves its engine with the pixels it drew on for as long as
// they live (about 1.4 KB, more than a small icon's pixels, kept by every
// icon of every widget); a copy of the pixels has none.
QPixmap withoutPaintEngine(const QPixmap& painted) {
    return painted.copy();
}

}  // namespace

namespace AppIcons {

void ensureResources() {
    static const bool done = [] {
        initProgramResources();
        return true;
    }();
    Q_UNUSED(done);
}

QPixmap pixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio) {
    const std::optional<char32_t> codepoint = codepointOf(name);
    if (!codepoint || size <= 0) return {};
    const QRawFont raw = rawFont(size);
    if (!raw.isValid()) return {};
    const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUcs4(&*codepoint, 1));
    if (glyphs.size() != 1 || glyphs.first() == 0) return {};

    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    // Centred as a line of text would be: by advance across, by line height down.
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
    const qreal left = (size - advances.first().x()) / 2;
    const qreal top = (size - (raw.ascent() + raw.descent())) / 2;
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions({QPointF(0, 0)});
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(color);
        p.drawGlyphRun(QPointF(left, top + raw.ascent()), run);
    }
    return withoutPaintEngine(pm);
}

QIcon icon(const QString& name, const QColor& color, int size) {
    QIcon result;
    for (qreal dpr : {1.0, 2.0}) {
        const QPixmap pm = pixmap(name, color, size, dpr);
        if (pm.isNull()) return {};
        result.addPixmap(pm);
    }
    return result;
}

QPixmap svgPixmap(const QString& resource, const QSize& size, const QColor& tint,
                  qreal devicePixelRatio) {
    ensureResources();
    QSvgRenderer renderer(resource);
    if (!renderer.isValid() || size.isEmpty()) return {};
    QPixmap pm(size * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
        if (tint.isValid()) {
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), tint);
        }
    }
    return withoutPaintEngine(pm);
}

}  // namespace AppIcons
