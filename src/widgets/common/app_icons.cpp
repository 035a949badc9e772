#include "widgets/common/app_icons.h"

#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextLayout>

// Outside any namespace, as Q_INIT_RESOURCE requires: the resources live in
// a static library, so something must reference them or the linker drops them.
static void initProgramResources() {
    Q_INIT_RESOURCE(resources);
}

namespace {

const QString& iconFamily() {
    static const QString family = [] {
        AppIcons::ensureResources();
        const int id =
            QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
    }();
    return family;
}

// The icon's glyph: the font turns the name into one glyph through its
// ligatures. Names it does not know come out as several glyphs.
bool shapesToOneGlyph(const QString& name, const QFont& font) {
    QTextLayout layout(name, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) glyphs += run.glyphIndexes().size();
    return glyphs == 1;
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

QFont font(int pixelSize) {
    QFont f(iconFamily());
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::NoFontMerging);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QPixmap pixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio) {
    const QFont f = font(size);
    if (name.isEmpty() || !shapesToOneGlyph(name, f)) return {};
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(f);
    p.setPen(color);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, name);
    return pm;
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
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    if (tint.isValid()) {
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), tint);
    }
    return pm;
}

}  // namespace AppIcons
