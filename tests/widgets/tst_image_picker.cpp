/*
 * Drives ImageService's image picker through the real QFileDialog and checks that the pick ends
 * for each way a person closes that dialog: a file name typed with Enter, Escape, Cancel, or the
 * window's close. Only the first way returns a file. init builds a fresh AppWindow with an empty
 * root page and resets the picker before each row. cleanup deletes any dialog still open and then
 * the window. The pick runs as a coroutine that writes into a shared Outcome, which the test
 * polls.
 */
#include <qcoro/qcorotask.h>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "hang_wait.h"
#include "screens/products/image_service.h"
#include "widgets/common/app_window.h"
#include "widgets/common/motion.h"
#include "widgets/common/navigator.h"

namespace {

// Scans the top-level widgets for a visible QFileDialog and returns null when there is none. The
// last checks rely on that null to prove the dialog went away.
QFileDialog* openFileDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

}  // namespace

// The gallery's file dialog is the real one, closed the ways a person closes it;
// the pick must end every time, or the form waits on "Enviando imagem..." forever.
class TestImagePicker : public QObject {
    Q_OBJECT

    std::unique_ptr<AppWindow> m_window;
    QWidget* m_page = nullptr;

private slots:
    void initTestCase() { Motion::setAnimationsEnabled(false); }

    void init() {
        // Passing null selects the picker the program itself uses, so each row starts from that
        // picker.
        ImageService::setPicker(nullptr);  // the program's own picker
        m_window = std::make_unique<AppWindow>();
        m_window->resize(AppWindow::kWidth, AppWindow::kHeight);
        m_page = new QWidget;
        new QVBoxLayout(m_page);
        m_window->navigator()->setRoot(m_page);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanup() {
        // A dialog left open by a failed check is deleted, so the next row's search does not find
        // it.
        if (QFileDialog* left = openFileDialog()) delete left;
        m_window.reset();
    }

    void galleryPickEndsHoweverTheDialogCloses_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("file typed, Enter") << "enter" << true;
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("Cancel button") << "cancel" << false;
        QTest::newRow("window's close button") << "window close" << false;
    }
    void galleryPickEndsHoweverTheDialogCloses() {
        QFETCH(QString, how);
        QFETCH(bool, chosen);
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("foto.png"));
        // A real 8×8 PNG is saved, so the typed path names an existing file.
        QImage(8, 8, QImage::Format_RGB32).save(picture);

        // Shared with the pick, which may outlive a failed check.
        struct Outcome {
            bool done = false;
            std::optional<QString> file;
        };
        const auto outcome = std::make_shared<Outcome>();
        // The coroutine takes the shared_ptr by value, so Outcome stays alive as long as the task,
        // even if a failed check ends the test early.
        auto running = [](std::shared_ptr<Outcome> outcome, QWidget* context) -> QCoro::Task<> {
            outcome->file = co_await ImageService::showImagePickerDialog(context);
            outcome->done = true;
        }(outcome, m_page);
        auto* gallery = m_window->findChild<QToolButton*>(QStringLiteral("imageSourceGallery"));
        QVERIFY(gallery);
        QTest::mouseClick(gallery, Qt::LeftButton);
        QFileDialog* dialog = nullptr;
        // The dialog appears only after the event loop turns, so its lookup is retried.
        QTRY_VERIFY((dialog = openFileDialog()));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));

        if (how == "enter") {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setFocus();
            QTest::keyClicks(name, picture);
            QTest::keyClick(name, Qt::Key_Return);
        } else if (how == "escape") {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else if (how == "cancel") {
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            QVERIFY(buttons && buttons->button(QDialogButtonBox::Cancel));
            QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        } else {
            QVERIFY(dialog->windowHandle());
            // Closing the QWindow handle is the path the window manager's close button takes, not
            // a click on any dialog widget.
            dialog->windowHandle()->close();  // as the window manager's ✕ does
        }

        // kHangMs bounds the wait, so a pick that never ends fails this row instead of stalling
        // the run.
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, kHangMs);
        QCOMPARE(outcome->file.has_value(), chosen);
        // Canonical paths resolve symlinks and relative parts, so the returned file matches the
        // saved one however the dialog wrote it.
        if (chosen)
            QCOMPARE(QFileInfo(*outcome->file).canonicalFilePath(),
                     QFileInfo(picture).canonicalFilePath());
        QVERIFY(!openFileDialog());
        // The gallery button disappears once the pick is over, whichever way the dialog closed.
        QTRY_VERIFY(!m_window->findChild<QToolButton*>(QStringLiteral("imageSourceGallery")));
    }
};

QTEST_MAIN(TestImagePicker)
#include "tst_image_picker.moc"
