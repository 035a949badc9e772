/*
 * Checks the icon table behind AppIcons::pixmap against the icon font itself. For every table
 * name, at two sizes, the pixmap must equal, pixel for pixel, what the font draws when given the
 * name as text through its ligatures. A second, table-driven test checks which names draw at all,
 * the pixmap size and device pixel ratio, and that the asked colour appears.
 */
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "widgets/common/app_icons.h"

namespace {

// Pairs an icon name with its code point. The rows come from the included table, which the
// whole-table test walks entry by entry.
struct IconCodepoint {
    const char* name;
    char32_t codepoint;
};

constexpr IconCodepoint kCodepoints[] = {
#include "widgets/common/icon_codepoints.inc"
};

// What the icon font itself draws for `name` through its ligatures: the
// yardstick for the table the icons are looked up in.
QImage drawnByLigature(const QString& family, const QString& name, int size) {
    QFont font(family);
    font.setPixelSize(size);
    // The comparison is pixel for pixel, so these settings have to yield the same image
    // AppIcons::pixmap draws. NoFontMerging stops another font from filling in a glyph the icon
    // font lacks.
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setHintingPreference(QFont::PreferNoHinting);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, name);
    return image;
}

// Counts pixels with any alpha at all, a cheap check that something was drawn.
int opaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

}  // namespace

class TestAppIcons : public QObject {
    Q_OBJECT

private slots:
    // Every name of the table draws exactly the glyph the font forms for
    // that name (a wrong or unsorted table shows here), at sizes drawn
    // before and after the first.
    void everyNameDrawsItsLigatureGlyph() {
        // ensureResources runs first because the font is read from the ":/fonts" resource path
        // right after.
        AppIcons::ensureResources();
        QFile file(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
        QVERIFY(id >= 0);
        // first() needs at least one family, which the id check above stands guard for.
        const QString family = QFontDatabase::applicationFontFamilies(id).first();

        int checked = 0;
        for (int size : {20, 28}) {
            for (const IconCodepoint& entry : kCodepoints) {
                const QString name = QString::fromLatin1(entry.name);
                const QImage icon = AppIcons::pixmap(name, Qt::black, size)
                                        .toImage()
                                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
                // QImage equality compares size, format and pixels, hence the convertToFormat on
                // the pixmap image above.
                if (icon != drawnByLigature(family, name, size))
                    QFAIL(qPrintable(QStringLiteral("%1 at %2 px").arg(name).arg(size)));
                ++checked;
            }
        }
        // Keeps an empty or truncated table from passing vacuously.
        QVERIFY(checked > 4000);
    }

    // Only exact table names draw. Capitals, a trailing blank, a prefix, a non-Latin-1 name and
    // size 0 all give a null pixmap.
    void drawing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("known") << "shopping_cart" << 24 << 1.0 << true;
        QTest::newRow("known, high density") << "close" << 16 << 2.0 << true;
        QTest::newRow("last in the table") << "zoom_out_map" << 24 << 1.0 << true;
        QTest::newRow("empty") << "" << 24 << 1.0 << false;
        QTest::newRow("unknown") << "not_an_icon" << 24 << 1.0 << false;
        QTest::newRow("capitals") << "Close" << 24 << 1.0 << false;
        QTest::newRow("trailing blank") << "close " << 24 << 1.0 << false;
        QTest::newRow("prefix of a name") << "shopping_car" << 24 << 1.0 << false;
        QTest::newRow("one letter") << "a" << 24 << 1.0 << false;
        QTest::newRow("not Latin-1") << "ícone" << 24 << 1.0 << false;
        QTest::newRow("no size") << "close" << 0 << 1.0 << false;
    }

    void drawing() {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(qreal, ratio);
        QFETCH(bool, drawn);
        const QPixmap pixmap = AppIcons::pixmap(name, QColor(0x4C, 0xAF, 0x50), size, ratio);
        QCOMPARE(!pixmap.isNull(), drawn);
        if (!drawn) return;
        // The pixmap is in device pixels, so "close" at 16 px and ratio 2.0 is 32×32.
        QCOMPARE(pixmap.size(), QSize(size, size) * ratio);
        // Drawn at the asked size whatever the screen's density.
        QCOMPARE(pixmap.devicePixelRatio(), ratio);
        const QImage image = pixmap.toImage();
        QVERIFY(opaquePixels(image) > 0);
        // Drawn in the colour asked for.
        bool coloured = false;
        // Antialiased edges have partial alpha, so only fully opaque pixels are compared against
        // the asked RGB, and one match is enough.
        for (int y = 0; y < image.height() && !coloured; ++y)
            for (int x = 0; x < image.width() && !coloured; ++x)
                coloured = qAlpha(image.pixel(x, y)) == 255 &&
                           QColor(image.pixel(x, y)).rgb() == QColor(0x4C, 0xAF, 0x50).rgb();
        QVERIFY(coloured);
    }
};

QTEST_MAIN(TestAppIcons)
#include "tst_app_icons.moc"
