#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include "await_task.h"
#include "hang_wait.h"
#include "program_look.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_window.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/form_state.h"
#include "widgets/common/icon_arrow_combo_box.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/navigator.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/page_app_bar.h"
#include "widgets/common/reader_keys.h"
#include "widgets/common/side_panel.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/window_chrome.h"
#include "widgets/common/windows_custom_header.h"
#include "widgets/theme/app_theme.h"
#include "window_fixture.h"

namespace {

// What the seller reads of a reader's code that a dialog refused.
QString refusedCode(const QString& code) {
    return QStringLiteral("Código \"") + code +
           QStringLiteral("\" não foi adicionado: feche a janela aberta e escaneie de novo.");
}

// A tall form in a scroll area, with `control` among its rows.
struct ScrolledForm {
    QScrollArea scroll;
    QWidget* form = new QWidget;
    QVBoxLayout* column = new QVBoxLayout(form);

    ScrolledForm() {
        scroll.setWidgetResizable(true);
        scroll.resize(400, 300);
        scroll.setWidget(form);
    }
    void addFiller(int height) {
        auto* filler = new QLabel(QStringLiteral("…"), form);
        filler->setFixedHeight(height);
        column->addWidget(filler);
    }
    void show() {
        scroll.show();
        scroll.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&scroll));
    }
    int scrolled() const { return scroll.verticalScrollBar()->value(); }
};

void turnWheel(QWidget* over, int notches) {
    const QPointF local = QRectF(over->rect()).center();
    QWheelEvent wheel(local, over->mapToGlobal(local), QPoint(), QPoint(0, -120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(over, &wheel);
}

QString valueOf(QWidget* control) {
    if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText();
    if (auto* slider = qobject_cast<QSlider*>(control)) return QString::number(slider->value());
    return qobject_cast<QAbstractSpinBox*>(control)->text();
}

// A page that draws nothing of the window's own.
QWidget* plainPage(const QString& title) {
    auto* page = new QLabel(title);
    page->setObjectName(title);
    page->setWindowTitle(title);
    return page;
}

}  // namespace

class TestDesktopManners : public QObject {
    Q_OBJECT

    std::unique_ptr<AppWindow> m_window;

    AppWindow* openWindow(QWidget* root) {
        m_window = std::make_unique<AppWindow>();
        m_window->resize(AppWindow::kMinWidth, AppWindow::kMinHeight);
        m_window->navigator()->setRoot(root);
        m_window->show();
        m_window->activateWindow();
        if (!QTest::qWaitForWindowActive(m_window.get())) return nullptr;
        return m_window.get();
    }

private slots:
    void initTestCase() {
        setUpLook();
        desktop_manners::install(qApp);
    }
    void cleanup() { m_window.reset(); }

    // A seller made owner by four notches of the wheel while scrolling the
    // user form: an unfocused selection control lets the form scroll instead.
    // A focused drop-down still never turns by the wheel: one notch once moved
    // a product from "Congelados" to "Higiene" while the form was scrolled.
    void wheelOverUnfocusedSelectionScrollsTheForm_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("wheelTurnsItOnceFocused");
        QTest::newRow("combo box") << "combo" << false;
        QTest::newRow("shared drop-down") << "arrow combo" << false;
        QTest::newRow("spin box") << "spin" << true;
        QTest::newRow("date field") << "date" << true;
        QTest::newRow("slider") << "slider" << true;
    }
    void wheelOverUnfocusedSelectionScrollsTheForm() {
        QFETCH(QString, kind);
        QFETCH(bool, wheelTurnsItOnceFocused);
        ScrolledForm f;
        f.addFiller(120);
        QWidget* control = nullptr;
        if (kind.endsWith("combo")) {
            auto* combo =
                kind == "combo" ? new QComboBox(f.form) : new IconArrowComboBox(12, f.form);
            combo->addItems({"Vendedor", "Caixa", "Gerente", "Administrador", "Proprietário"});
            control = combo;
        } else if (kind == "spin") {
            auto* spin = new QSpinBox(f.form);
            spin->setRange(0, 100);
            spin->setValue(50);
            control = spin;
        } else if (kind == "slider") {
            auto* slider = new QSlider(Qt::Horizontal, f.form);
            slider->setRange(0, 100);
            slider->setValue(50);
            control = slider;
        } else {
            control = new QDateEdit(QDate(2026, 3, 10), f.form);
        }
        f.column->addWidget(control);
        f.addFiller(900);
        auto* other = new QLineEdit(f.form);
        f.column->addWidget(other);
        f.show();
        other->setFocus();
        QVERIFY(!control->hasFocus());
        // The wheel never hands it the focus either.
        QCOMPARE(control->focusPolicy(), Qt::StrongFocus);

        const QString before = valueOf(control);
        turnWheel(control, 4);
        QCOMPARE(valueOf(control), before);
        QVERIFY(f.scrolled() > 0);

        // Once the user picks it, the wheel is its own, except a drop-down's:
        // that one scrolls the form on.
        control->setFocus();
        QVERIFY(control->hasFocus());
        const int scrolled = f.scrolled();
        turnWheel(control, 1);
        if (wheelTurnsItOnceFocused) {
            QVERIFY(valueOf(control) != before);
            QCOMPARE(f.scrolled(), scrolled);
        } else {
            QCOMPARE(valueOf(control), before);
            QVERIFY(f.scrolled() > scrolled);
        }
    }

    // A double click on a panel's ✕ that lies over the window's close button:
    // the second click must not close the window.
    void clickRightAfterAnOverlayClosesNeverReachesTheWindowButtons_data() {
        QTest::addColumn<bool>("mainHeader");
        QTest::newRow("main window header") << true;
        QTest::newRow("page title strip") << false;
    }
    void clickRightAfterAnOverlayClosesNeverReachesTheWindowButtons() {
        QFETCH(bool, mainHeader);
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        if (mainHeader)
            layout->addWidget(new WindowsCustomHeader(page));
        else
            layout->addWidget(new TitleStrip(QStringLiteral("Quorvel"), page));
        layout->addStretch(1);
        AppWindow* window = openWindow(page);
        QVERIFY(window);
        auto* close = page->findChild<QAbstractButton*>(QStringLiteral("closeButton"));
        QVERIFY(close);

        auto* content = new QPushButton(QStringLiteral("✕"));
        SidePanelRoute* panel = openSidePanel(content, {}, page);
        closeWithoutValue(content);  // the panel's own ✕
        QTRY_VERIFY(window->overlayHost()->routes().isEmpty());
        Q_UNUSED(panel);
        QTest::mouseDClick(close, Qt::LeftButton);
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(window->isVisible());

        // Once the double-click time is over, the button is the window's again.
        window->overlayHost()->setClickGuardMs(0);
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!window->isVisible());
    }

    // Estoque → "+" once opened a page with no way back and no window buttons.
    void everyPushedPageHasTheStripAndAWayBack() {
        AppWindow* window = openWindow(plainPage(QStringLiteral("Início")));
        QVERIFY(window);
        Navigator* navigator = window->navigator();
        QWidget* page = plainPage(QStringLiteral("Novo Produto"));
        auto pushed = navigator->push(page);
        QCOMPARE(navigator->currentPage(), page);
        auto* strip = qobject_cast<TitleStrip*>(navigator->titleStripOf(page));
        QVERIFY(strip);
        QVERIFY(strip->isVisible());
        QCOMPARE(strip->height(), window_chrome::kHeight);
        QCOMPARE(strip->title(), QStringLiteral("Novo Produto"));
        QVERIFY(strip->findChild<WindowButtons*>());
        QVERIFY(strip->backButton()->isVisible());

        // Back by the button...
        QTest::mouseClick(strip->backButton(), Qt::LeftButton);
        QCOMPARE(navigator->depth(), 1);
        // ...and by Escape, wherever the focus is on the page.
        QWidget* second = new QWidget;
        auto* field = new QLineEdit(second);
        auto again = navigator->push(second);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(navigator->depth(), 1);
        QCOMPARE(navigator->currentPage()->objectName(), QStringLiteral("Início"));
    }

    void pageWithItsOwnTitleBarIsShownAsItIs() {
        AppWindow* window = openWindow(plainPage(QStringLiteral("Início")));
        QVERIFY(window);
        auto* page = new QWidget;
        (new QVBoxLayout(page))->addWidget(new WindowsCustomHeader(page));
        auto pushed = window->navigator()->push(page);
        QVERIFY(!window->navigator()->titleStripOf(page));
        QCOMPARE(page->findChildren<WindowButtons*>().size(), 1);
        QCOMPARE(page->parentWidget(), window->navigator());
    }

    // "/users" and the stock-alert page showed the strip's "Voltar" above
    // their own bar's back arrow: two controls for one step back.
    void pageWithItsOwnBackButtonGetsNoSecondOne() {
        AppWindow* window = openWindow(plainPage(QStringLiteral("Início")));
        QVERIFY(window);
        auto* page = new QWidget;
        page->setWindowTitle(QStringLiteral("Usuários"));
        auto* bar = new PageAppBar(QStringLiteral("testAppBar"), QStringLiteral("testBack"), page);
        (new QVBoxLayout(page))->addWidget(bar);
        auto pushed = window->navigator()->push(page);
        auto* strip = qobject_cast<TitleStrip*>(window->navigator()->titleStripOf(page));
        QVERIFY(strip);
        QVERIFY(strip->isVisible());  // the window buttons stay
        QVERIFY(!strip->backButton()->isVisible());
        QVERIFY(bar->backButton()->isVisible());
        int backs = 0;
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->toolTip() == QStringLiteral("Voltar")) ++backs;
        QCOMPARE(backs, 1);
    }

    void replacedPageOffersNoWayBack() {
        AppWindow* window = openWindow(plainPage(QStringLiteral("Início")));
        QVERIFY(window);
        QWidget* page = plainPage(QStringLiteral("Usuários"));
        window->navigator()->pushReplacement(page);
        auto* strip = qobject_cast<TitleStrip*>(window->navigator()->titleStripOf(page));
        QVERIFY(strip);
        QVERIFY(!strip->backButton()->isVisible());
        QTest::keyClick(page, Qt::Key_Escape);
        QCOMPARE(window->navigator()->currentPage(), page);
    }

    // Escape closes the topmost overlay even when no control inside has focus.
    void escapeClosesTheTopmostOverlay() {
        AppWindow* window = openWindow(plainPage(QStringLiteral("Início")));
        QVERIFY(window);
        SidePanelRoute* lower = openSidePanel(new QLabel(QStringLiteral("baixo")), {}, window);
        SidePanelRoute* upper = openSidePanel(new QLabel(QStringLiteral("cima")), {}, window);
        QApplication::focusWidget()->clearFocus();
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(upper->isClosing());
        QVERIFY(!lower->isClosing());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(window->overlayHost()->routes().isEmpty());
    }

    void enterPressesTheFocusedButton_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }
    void enterPressesTheFocusedButton() {
        QFETCH(int, key);
        QWidget form;
        auto* column = new QVBoxLayout(&form);
        auto* plain = new QPushButton(QStringLiteral("Cancelar"), &form);
        auto* primary = new LoadingButton(QStringLiteral("Salvar"), &form);
        column->addWidget(plain);
        column->addWidget(primary);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        int plainClicks = 0;
        int primaryClicks = 0;
        connect(plain, &QPushButton::clicked, this, [&] { ++plainClicks; });
        connect(primary, &QAbstractButton::clicked, this, [&] { ++primaryClicks; });
        plain->setFocus();
        QTest::keyClick(plain, Qt::Key(key));
        QTRY_COMPARE(plainClicks, 1);
        primary->setFocus();
        QTest::keyClick(primary, Qt::Key(key));
        QTRY_COMPARE(primaryClicks, 1);
        QCOMPARE(plainClicks, 1);
    }

    // A reader's Enter pressed "Entendi" of a notice unread. The Enter that
    // ends a run of quick keys (a reader's code) answers no question; a
    // hand's keys, slower than a reader's or too few for a code, still do.
    // Both sides of each limit: 35 ms apart is a reader, 36 ms a hand; four
    // keys are a code, three are not.
    void aReadersEnterAnswersNoQuestion_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<bool>("answered");
        QTest::newRow("a reader's code") << "7891000316003" << 8 << false;
        QTest::newRow("four keys 35 ms apart") << "7891" << reader_keys::kRunGapMs << false;
        QTest::newRow("four keys 36 ms apart") << "7891" << reader_keys::kRunGapMs + 1 << true;
        QTest::newRow("three quick keys") << "789" << 8 << true;
        QTest::newRow("Enter alone") << "" << 8 << true;
    }
    void aReadersEnterAnswersNoQuestion() {
        QFETCH(QString, keys);
        QFETCH(int, gapMs);
        QFETCH(bool, answered);
        QCOMPARE(reader_keys::kRunGapMs, 35);
        QCOMPARE(reader_keys::kCodeLength, 4);
        AppWindow* window = openWindow(plainPage(QStringLiteral("Início")));
        QVERIFY(window);
        QStringList said;
        connect(SnackBarMessenger::of(window), &SnackBarMessenger::snackBarRequested, this,
                [&said](const QString& text, const QColor&) { said.append(text); });
        QCoro::Task<std::optional<bool>> asked = showConfirmationDialog(
            QStringLiteral("Sair da conta?"), QStringLiteral("Você voltará à tela de entrada."),
            QStringLiteral("Ficar"), QStringLiteral("Sair"), QColor(), window,
            QuestionFocus::Confirm);
        QTRY_VERIFY(qobject_cast<QPushButton*>(QApplication::focusWidget()));
        ui_test::Reader reader(window->windowHandle(), gapMs);
        reader.scan(keys);
        if (answered) {
            QCOMPARE(awaitTask(std::move(asked)), std::optional<bool>(true));
            return;
        }
        QCoreApplication::processEvents();
        QVERIFY(!asked.isReady());
        QCOMPARE(said, QStringList{refusedCode(keys)});
        QTest::mouseClick(qobject_cast<QPushButton*>(QApplication::focusWidget()), Qt::LeftButton);
        QCOMPARE(awaitTask(std::move(asked)), std::optional<bool>(true));
    }

    // A question that opens while a reader is typing a code takes none of
    // it: the code goes on in the field it began in when that field takes
    // codes, else it goes nowhere and is named; either way the question
    // stays unanswered.
    void aCodeBegunBeforeAQuestionIsNotItsOwn_data() {
        QTest::addColumn<bool>("fieldTakesCodes");
        QTest::newRow("a field that takes codes") << true;
        QTest::newRow("any other field") << false;
    }
    void aCodeBegunBeforeAQuestionIsNotItsOwn() {
        QFETCH(bool, fieldTakesCodes);
        auto* page = new QWidget;
        auto* field = new QLineEdit(page);
        (new QVBoxLayout(page))->addWidget(field);
        if (fieldTakesCodes) reader_keys::takesCodes(field);
        AppWindow* window = openWindow(page);
        QVERIFY(window);
        QStringList said;
        connect(SnackBarMessenger::of(window), &SnackBarMessenger::snackBarRequested, this,
                [&said](const QString& text, const QColor&) { said.append(text); });
        int entered = 0;
        connect(field, &QLineEdit::returnPressed, this, [&entered] { ++entered; });
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        const QString code = QStringLiteral("7891000316003");
        ui_test::Reader reader(window->windowHandle());
        reader.type(code.left(5));
        QCoro::Task<std::optional<bool>> asked = showConfirmationDialog(
            QStringLiteral("Sair da conta?"), QStringLiteral("Você voltará à tela de entrada."),
            QStringLiteral("Ficar"), QStringLiteral("Sair"), QColor(), window,
            QuestionFocus::Confirm);
        QVERIFY(qobject_cast<QPushButton*>(QApplication::focusWidget()));
        reader.type(code.mid(5));
        reader.enter();
        QCoreApplication::processEvents();
        QVERIFY(!asked.isReady());
        QCOMPARE(field->text(), fieldTakesCodes ? code : code.left(5));
        QCOMPARE(entered, fieldTakesCodes ? 1 : 0);
        QCOMPARE(said, fieldTakesCodes ? QStringList() : QStringList{refusedCode(code)});
        // The seller's own Enter, later, answers it.
        reader.pause();
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        QCOMPARE(awaitTask(std::move(asked)), std::optional<bool>(true));
    }

    // A reader scanned while a dialog's field had the focus (the cash
    // received, a CPF): its Enter would answer the dialog with the code as
    // the amount. It ends the code only in a field made for codes; in any
    // other it presses nothing and the code is named.
    void aReadersEnterEndsACodeOnlyInACodeField_data() {
        QTest::addColumn<bool>("fieldTakesCodes");
        QTest::newRow("a barcode field") << true;
        QTest::newRow("a money field") << false;
    }
    void aReadersEnterEndsACodeOnlyInACodeField() {
        QFETCH(bool, fieldTakesCodes);
        AppWindow* window = openWindow(plainPage(QStringLiteral("Início")));
        QVERIFY(window);
        QStringList said;
        connect(SnackBarMessenger::of(window), &SnackBarMessenger::snackBarRequested, this,
                [&said](const QString& text, const QColor&) { said.append(text); });
        auto* content = new QWidget;
        auto* field = new QLineEdit(content);
        (new QVBoxLayout(content))->addWidget(field);
        if (fieldTakesCodes) reader_keys::takesCodes(field);
        int entered = 0;
        connect(field, &QLineEdit::returnPressed, this, [&entered] { ++entered; });
        QPointer<DialogRoute> dialog = openDialog(content, DialogOptions{}, window);
        QVERIFY(dialog);
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        const QString code = QStringLiteral("7891000316003");
        ui_test::Reader reader(window->windowHandle());
        reader.scan(code);
        QCoreApplication::processEvents();
        QCOMPARE(field->text(), code);
        QCOMPARE(entered, fieldTakesCodes ? 1 : 0);
        QCOMPARE(said, fieldTakesCodes ? QStringList() : QStringList{refusedCode(code)});
        // The seller's own Enter, later, goes through.
        reader.pause();
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        QTRY_COMPARE(entered, fieldTakesCodes ? 2 : 1);
        dialog->close();
    }

    // A question that destroys or cancels opens on its safe answer, so that
    // Enter, as the window system delivers it, loses nothing; one that loses
    // nothing by a yes opens on the yes.
    void questionsOpenOnTheirSafeAnswer_data() {
        QTest::addColumn<int>("opensOn");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<bool>("enterAnswers");
        QTest::newRow("destroys: opens on \"Não\"") << int(QuestionFocus::Cancel) << "Não" << false;
        QTest::newRow("loses nothing: opens on the yes")
            << int(QuestionFocus::Confirm) << "Sim, Cancelar" << true;
    }
    void questionsOpenOnTheirSafeAnswer() {
        QFETCH(int, opensOn);
        QFETCH(QString, focused);
        QFETCH(bool, enterAnswers);
        AppWindow* window = openWindow(plainPage(QStringLiteral("Início")));
        QVERIFY(window);
        QCoro::Task<std::optional<bool>> asked = showConfirmationDialog(
            QStringLiteral("Cancelar Venda"),
            QStringLiteral("Deseja realmente cancelar a venda #12?\n\nEsta ação não pode ser "
                           "desfeita."),
            QStringLiteral("Não"), QStringLiteral("Sim, Cancelar"), QColor(), window,
            QuestionFocus(opensOn));
        QTRY_VERIFY(window->overlayHost()->topRoute());
        auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
        QVERIFY(button);
        QCOMPARE(button->text(), focused);
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        QCOMPARE(awaitTask(std::move(asked)), std::optional<bool>(enterAnswers));
    }

    void enterInAFieldSubmitsTheForm() {
        QWidget form;
        auto* column = new QVBoxLayout(&form);
        auto* field = new CustomTextField(QStringLiteral("Email"), &form);
        auto* notes = new CustomTextField({.label = QStringLiteral("Obs."), .maxLines = 3}, &form);
        auto* submit = new LoadingButton(QStringLiteral("Entrar"), &form);
        column->addWidget(field);
        column->addWidget(notes);
        column->addWidget(submit);
        int submits = 0;
        connect(submit, &QAbstractButton::clicked, this, [&] { ++submits; });
        desktop_manners::submitOnEnter(&form, submit);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));

        field->editor()->setFocus();
        QTest::keyClick(field->editor(), Qt::Key_Return);
        QCOMPARE(submits, 1);
        // A new line in a multi-line field is not a submit.
        notes->editor()->setFocus();
        QTest::keyClick(notes->editor(), Qt::Key_Return);
        QCOMPARE(submits, 1);
        // Neither busy nor disabled, it submits; otherwise Enter does nothing.
        submit->setLoading(true);
        field->editor()->setFocus();
        QTest::keyClick(field->editor(), Qt::Key_Return);
        submit->setLoading(false);
        submit->setEnabled(false);
        QTest::keyClick(field->editor(), Qt::Key_Return);
        QCOMPARE(submits, 1);
    }

    // The first invalid field, from the top, is brought into view and focused.
    void failedValidationFocusesTheFirstInvalidField() {
        ScrolledForm f;
        const auto required = [](const QString& t) -> std::optional<QString> {
            if (t.isEmpty()) return QStringLiteral("Obrigatório");
            return std::nullopt;
        };
        auto* top =
            new CustomTextField({.label = QStringLiteral("Nome"), .validator = required}, f.form);
        top->setText(QStringLiteral("Ana"));
        f.column->addWidget(top);
        f.addFiller(700);
        auto* low =
            new CustomTextField({.label = QStringLiteral("Email"), .validator = required}, f.form);
        f.column->addWidget(low);
        f.addFiller(300);
        auto* lower =
            new CustomTextField({.label = QStringLiteral("Senha"), .validator = required}, f.form);
        f.column->addWidget(lower);
        auto* combo = new QComboBox(f.form);
        f.column->addWidget(combo);
        f.show();
        top->editor()->setFocus();

        FormState form(f.form);
        form.addCheck(
            [combo] {
                FormState::markInvalid(combo, combo->currentIndex() < 0);
                return combo->currentIndex() >= 0;
            },
            combo);
        QVERIFY(!form.validate());
        QVERIFY(low->editor()->hasFocus());
        QVERIFY(f.scrolled() > 0);
        const QRect seen = f.scroll.viewport()->rect();
        QVERIFY(seen.contains(low->editor()->mapTo(f.scroll.viewport(), QPoint(0, 0))));
        // A control that is not a text field shows its error too.
        QVERIFY(combo->property("error").toBool());
    }

    // The busy spinner is white: the button keeps its green under it.
    void busyButtonStaysGreenUnderItsSpinner() {
        LoadingButton button(QStringLiteral("Entrar"));
        button.resize(300, 48);
        button.setLoading(true);
        const QImage busy = button.grab().toImage();
        QCOMPARE(QColor(busy.pixel(20, 24)).name(), AppTheme::primary.name());
        button.setLoading(false);
        button.setEnabled(false);
        const QImage disabled = button.grab().toImage();
        QVERIFY(QColor(disabled.pixel(20, 24)).name() != AppTheme::primary.name());
    }

    // Messages sent while a panel is open stay clear of its action buttons.
    void snackBarKeepsOffAnOpenPanel() {
        AppWindow* window = openWindow(plainPage(QStringLiteral("Início")));
        QVERIFY(window);
        SidePanelOptions options;
        options.width = SidePanelOptions::fixedWidth(480);
        SidePanelRoute* panel = openSidePanel(new QLabel(QStringLiteral("form")), options, window);
        showErrorMessage(window, QStringLiteral("Erro ao salvar usuário"));
        SnackBarMessenger* messenger = window->overlayHost()->messenger();
        QTRY_VERIFY(messenger->currentSnackBar());
        const QRect bar = messenger->currentSnackBar()->geometry();
        QVERIFY(!bar.intersects(panel->surface()->geometry()));
        QVERIFY(bar.width() > 0);
        // Once the panel has gone, the message takes the whole width again.
        panel->close();
        QTRY_VERIFY(window->overlayHost()->routes().isEmpty());
        QTRY_COMPARE(messenger->currentSnackBar()->width(), window->width());
    }

    void hintIsDrawnAtTheHintSize_data() {
        QTest::addColumn<bool>("large");
        QTest::addColumn<int>("hintPx");
        QTest::addColumn<int>("textPx");
        QTest::newRow("normal") << false << 14 << 16;
        QTest::newRow("large") << true << 16 << 18;
    }
    void hintIsDrawnAtTheHintSize() {
        QFETCH(bool, large);
        QFETCH(int, hintPx);
        QFETCH(int, textPx);
        CustomTextField field(
            {.label = QStringLiteral("Preço"), .hint = QStringLiteral("0,00"), .isLarge = large});
        field.show();
        field.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&field));
        const int boxHeight = field.height();
        field.editor()->setFocus();
        QTRY_COMPARE(field.lineEdit()->placeholderText(), QStringLiteral("0,00"));
        QCOMPARE(field.editor()->font().pixelSize(), hintPx);
        QTest::keyClicks(field.editor(), QStringLiteral("12"));
        QCOMPARE(field.editor()->font().pixelSize(), textPx);
        QCOMPARE(field.height(), boxHeight);
    }

    // A tab that was under the pointer when it went away keeps no hover look.
    void tabHoverGoesAway() {
        WindowsCustomHeader header;
        header.setTabs({{QIcon(), QStringLiteral("Vendas"), QStringLiteral("vendas")},
                        {QIcon(), QStringLiteral("Estoque"), QStringLiteral("produtos")}});
        header.resize(900, 48);
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));
        QWidget* tab = header.findChildren<QWidget*>(QStringLiteral("navigationTab")).at(1);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), tab->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(tab, &enter);
        QVERIFY(tab->property("hovered").toBool());
        header.hide();
        QVERIFY(!tab->property("hovered").toBool());
    }

    // Tab reaches the section tabs; Enter chooses one.
    void tabsAreReachedByKeyboard() {
        WindowsCustomHeader header;
        header.setTabs({{QIcon(), QStringLiteral("Vendas"), QStringLiteral("vendas")},
                        {QIcon(), QStringLiteral("Estoque"), QStringLiteral("produtos")}});
        header.show();
        header.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&header));
        QList<int> chosen;
        connect(&header, &WindowsCustomHeader::tabSelected, this, [&](int i) { chosen << i; });
        const auto tabs = header.findChildren<QAbstractButton*>(QStringLiteral("navigationTab"));
        QAbstractButton* tab = tabs.at(1);
        for (int i = 0; i < 4 && QApplication::focusWidget() != tab; ++i) {
            QWidget* from = QApplication::focusWidget();
            QTest::keyClick(from ? from : &header, Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), tab);
        QVERIFY(desktop_manners::showsFocus(tab));
        QTest::keyClick(tab, Qt::Key_Return);
        QTRY_COMPARE(chosen, QList<int>{1});
        // Focus handed back without a Tab (a page or panel went away) shows no ring.
        tabs.at(0)->setFocus(Qt::TabFocusReason);
        QVERIFY(!desktop_manners::showsFocus(tabs.at(0)));
    }
};

QTEST_MAIN(TestDesktopManners)
#include "tst_desktop_manners.moc"
