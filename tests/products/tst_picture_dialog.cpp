// The picture dialog speaks the shop's language and opens where pictures are.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "platform/ui/desktop_image_picker.h"

class TestPictureDialog : public QObject {
    Q_OBJECT

private slots:
    void filterIsPortugueseAndTakesEveryKind() {
        const QString filter = DesktopImagePicker::fileFilter();
        QVERIFY2(filter.startsWith(QStringLiteral("Imagens (")), qPrintable(filter));
        for (const char* kind : {"jpg", "jpeg", "png", "bmp", "webp", "gif", "tif", "tiff", "apng"})
            QVERIFY2(filter.contains(QStringLiteral("*.%1").arg(QLatin1String(kind))), kind);
    }

    void opensOnAFolderThatExists() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString pictures = home.filePath(QStringLiteral("Imagens"));
        // The desktop names a pictures folder the shop never made: home.
        QCOMPARE(DesktopImagePicker::startFolder(pictures, home.path()), home.path());
        QCOMPARE(DesktopImagePicker::startFolder(QString(), home.path()), home.path());
        QVERIFY(QDir().mkpath(pictures));
        QCOMPARE(DesktopImagePicker::startFolder(pictures, home.path()), pictures);
    }
};

QTEST_MAIN(TestPictureDialog)
#include "tst_picture_dialog.moc"
