// Dropping the cached fonts once a session's pages are gone: text still shown
// draws as before, and what the session's sizes took is given back.
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "platform/font_cache.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Defined by a sanitizer's runtime, whose allocator then serves every malloc.
extern "C" size_t __sanitizer_get_heap_size() __attribute__((weak));

namespace {

const QString kText = QStringLiteral("Açúcar refinado 1 kg — R$ 4,99 ⚠");

QImage drawn(const QFont& font) {
    QImage image(420, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, kText);
    return image;
}

qint64 heapInUse() {
#if defined(__GLIBC__)
    return qint64(mallinfo2().uordblks);
#else
    return -1;
#endif
}

}  // namespace

class TestFontCache : public QObject {
    Q_OBJECT
private slots:
    // A font still held (the login page's) finds its engine again.
    void textStillShownDrawsTheSame_data() {
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        QTest::newRow("body") << 14 << false;
        QTest::newRow("title") << 28 << true;
    }
    void textStillShownDrawsTheSame() {
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        QFont font;
        font.setPixelSize(pixelSize);
        font.setBold(bold);
        const QImage before = drawn(font);
        releaseFontCaches();
        QCOMPARE(drawn(font), before);
        releaseFontCaches();
        QCOMPARE(drawn(QFont(font)), before);
    }

    // The fonts of every size a session drew stay cached for good otherwise.
    void sizesNoLongerDrawnAreGivenBack() {
        if (__sanitizer_get_heap_size)
            QSKIP("a sanitizer's allocator replaces the C library's heap");
        if (heapInUse() < 0) QSKIP("the C library does not report its heap");
        releaseFontCaches();
        const qint64 atStart = heapInUse();
        for (int size = 10; size < 70; ++size) {
            QFont font;
            font.setPixelSize(size);
            drawn(font);
        }
        const qint64 taken = heapInUse() - atStart;
        QVERIFY2(taken > 512 * 1024, qPrintable(QString::number(taken)));
        releaseFontCaches();
        const qint64 kept = heapInUse() - atStart;
        QVERIFY2(kept < taken / 10, qPrintable(QStringLiteral("%1 of %2").arg(kept).arg(taken)));
    }
};

QTEST_MAIN(TestFontCache)
#include "tst_font_cache.moc"
