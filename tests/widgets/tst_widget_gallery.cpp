// Renders every control of the kit and checks that it draws something; with
// QUORVEL_GALLERY_DIR set, the images are saved there to be looked at.
#include <qcoro/qcorotask.h>
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "widgets/common/app_dialog.h"
#include "widgets/common/app_window.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/confirmation_bottom_sheet.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/loading_widget.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/motion.h"
#include "widgets/common/navigator.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/side_panel.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/windows_custom_header.h"
#include "widgets/theme/app_theme.h"

namespace {

// Distinct colours in the image: a blank or single-colour render has one or two.
int colourCount(const QImage& image) {
    QSet<QRgb> colours;
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    // Stepping by two in both directions reads a quarter of the pixels, e.g. a 420×300 grab is
    // sampled at 210×150 = 31,500 points; a detail narrower than two pixels on odd rows or columns
    // can go uncounted.
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) colours.insert(img.pixel(x, y));
    // The set keeps each ARGB value once, so the count is the number of distinct sampled colours;
    // the ARGB32 conversion gives every source format comparable pixel() values.
    return int(colours.size());
}

// Writes nothing when QUORVEL_GALLERY_DIR is unset or empty, so the checks run without touching
// the disk; otherwise the image goes to <dir>/<name>.png and the save result is not checked, so a
// write that fails does not fail the test.
void save(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("QUORVEL_GALLERY_DIR");
    if (!dir.isEmpty()) image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A page with a title bar and some text, to lay overlays over.
QWidget* samplePage() {
    // Returned without a parent, so the caller owns it; overlays() hands it to the navigator's
    // setRoot.
    auto* page = new QWidget;
    // An opaque fill in the theme background, so the grabbed window shows the page colour and not
    // whatever lies beneath it.
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, AppTheme::background);
    page->setPalette(pal);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* header = new WindowsCustomHeader(page);
    header->setTabs(
        {{{}, "Vendas", "vendas"}, {{}, "Estoque", "produtos"}, {{}, "Clientes", "clientes"}});
    // Index 1 picks the second of the three tabs, so the header draws both a selected tab and
    // unselected ones.
    header->setSelectedTabIndex(1);
    layout->addWidget(header);
    auto* text = new QLabel("Conteúdo da página", page);
    text->setAlignment(Qt::AlignCenter);
    // Stretch 1 gives the label all spare height, leaving the header at its own height at the top.
    layout->addWidget(text, 1);
    return page;
}

}  // namespace

class TestWidgetGallery : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every test function; with animations off and one theme set
    // application-wide, a grab taken right after show() does not depend on timing, and every
    // widget created later shares the same look.
    void initTestCase() {
        Motion::setAnimationsEnabled(false);
        const auto theme = AppTheme::lightTheme();
        QApplication::setPalette(theme.palette);
        qApp->setStyleSheet(theme.styleSheet);
    }

    void formControls() {
        QWidget form;
        form.setAutoFillBackground(true);
        // Only the width is meant; the 10 px height is replaced by adjustSize() once the form is
        // shown.
        form.resize(420, 10);
        auto* layout = new QVBoxLayout(&form);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(12);
        // Created without a parent; the addWidget calls below reparent each control into form, so
        // all are destroyed with it when the test returns.
        auto* empty = new CustomTextField(
            {.label = "E-mail", .hint = "seu@email.com", .prefixIcon = "email"});
        auto* filled = new CustomTextField({.label = "Nome", .prefixIcon = "person"});
        filled->setText("Maria da Silva");
        auto* error = new CustomTextField({.label = "Senha",
                                           .prefixIcon = "lock",
                                           .obscureText = true,
                                           .validator = [](const QString&) {
                                               return std::optional<QString>("Informe a senha");
                                           }});
        error->addObscureToggle();
        error->setText("segredo");
        error->validate();
        auto* noIcon = new CustomTextField({.label = "Sem ícone"});
        noIcon->setText("Texto alinhado");
        auto* large =
            new CustomTextField({.label = "Preço", .prefixIcon = "attach_money", .isLarge = true});
        large->setText("12.50");
        auto* multi = new CustomTextField({.label = "Descrição", .maxLines = 3});
        multi->setText("Primeira linha\nSegunda linha");
        auto* button = new LoadingButton("Entrar");
        auto* busy = new LoadingButton("Entrar");
        busy->setLoading(true);
        auto* disabled = new LoadingButton("Sem ação");
        disabled->setEnabled(false);
        // The order of this list is the top-to-bottom order of the controls in the form.
        for (QWidget* w : std::initializer_list<QWidget*>{empty, filled, error, noIcon, large,
                                                          multi, button, busy, disabled})
            layout->addWidget(w);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Called after exposure so the form takes its layout's size hint before the grab.
        form.adjustSize();
        const QImage image = form.grab().toImage();
        save(image, "gallery_form_controls");
        // Nine controls with labels, icons, borders and an error state in one image; a threshold
        // of 20 colours fails a form where most of them drew nothing.
        QVERIFY(colourCount(image) > 20);
    }

    void eachControlDraws_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("field") << "field";
        QTest::newRow("loading button") << "button";
        QTest::newRow("busy button") << "busyButton";
        QTest::newRow("loading widget") << "loadingWidget";
        QTest::newRow("header with tabs") << "headerTabs";
        QTest::newRow("header with title") << "headerTitle";
    }
    // Each row builds one top-level control, gives small ones a usable size, shows it and requires
    // more than two colours in its grab.
    void eachControlDraws() {
        QFETCH(QString, name);
        // Owns the top-level control, so it is destroyed, and its window closed, when the row
        // ends.
        std::unique_ptr<QWidget> widget;
        if (name == "field") {
            widget = std::make_unique<CustomTextField>(CustomTextField::Options{.label = "Nome"});
        } else if (name == "button") {
            widget = std::make_unique<LoadingButton>("Salvar");
        } else if (name == "busyButton") {
            auto b = std::make_unique<LoadingButton>("Salvar");
            b->setLoading(true);
            widget = std::move(b);
        } else if (name == "loadingWidget") {
            widget = std::make_unique<LoadingWidget>();
            widget->resize(120, 120);
        } else if (name == "headerTabs") {
            auto h = std::make_unique<WindowsCustomHeader>();
            h->setTabs({{{}, "Vendas", "vendas"}, {{}, "Estoque", "produtos"}});
            h->setSelectedTabIndex(0);
            h->setActions({new HeaderActionButton("filter_list", "Filtros"),
                           new HeaderActionButton("refresh", "Atualizar")});
            h->resize(900, 48);
            widget = std::move(h);
        } else {
            auto h = std::make_unique<WindowsCustomHeader>();
            h->setTitleText("Sem Permissões");
            h->resize(900, 48);
            widget = std::move(h);
        }
        // Anything under 200 px wide is widened to at least 300×48 or its size hint, whichever is
        // larger: the loading widget's 120×120 becomes 300 wide and max(hint height, 48) high.
        if (widget->width() < 200)
            widget->resize(std::max(widget->sizeHint().width(), 300),
                           std::max(widget->sizeHint().height(), 48));
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        const QImage image = widget->grab().toImage();
        save(image, "gallery_" + name);
        // More than two colours means more than a background and one other colour; the row name
        // labels a failure.
        QVERIFY2(colourCount(image) > 2, qPrintable(name));
    }

    void overlays_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("confirmation sheet") << "sheet";
        QTest::newRow("side panel") << "panel";
        QTest::newRow("dialog") << "dialog";
        QTest::newRow("snack bar") << "snack";
    }
    // Each row opens one overlay over a window showing samplePage(), requires the grab to differ
    // from the one taken before, then closes everything.
    void overlays() {
        QFETCH(QString, kind);
        AppWindow window;
        window.resize(AppWindow::kWidth, AppWindow::kHeight);
        window.navigator()->setRoot(samplePage());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage before = window.grab().toImage();

        // Left empty for the snack bar, which returns no task to wait on.
        std::optional<QCoro::Task<std::optional<bool>>> task;
        if (kind == "sheet") {
            task = showConfirmationBottomSheet(&window);
        } else if (kind == "panel") {
            auto* content = new QWidget;
            auto* layout = new QVBoxLayout(content);
            layout->setContentsMargins(24, 24, 24, 24);
            auto* title = new QLabel("Novo Produto", content);
            title->setStyleSheet("font-size: 20px; font-weight: 700;");
            layout->addWidget(title);
            layout->addWidget(
                new CustomTextField({.label = "Nome do produto", .prefixIcon = "inventory_2"}));
            layout->addStretch(1);
            layout->addWidget(new LoadingButton("Salvar"));
            task = showSidePanel(content, {}, &window);
        } else if (kind == "dialog") {
            task = showConfirmationDialog("Confirmar Exclusão",
                                          "Deseja realmente desativar o usuário \"Ana\"?",
                                          "Cancelar", "Desativar", QColor(), &window);
        } else {
            SnackBarOptions options;
            options.backgroundColour = AppTheme::primary;
            options.icon = "check_circle";
            // The action's callback does nothing; it is given so the action button is drawn.
            options.action = SnackBarAction{"DESFAZER", [] {}};
            SnackBarMessenger::of(&window)->showSnackBar("Produto criado com sucesso!", options);
        }
        const QImage image = window.grab().toImage();
        save(image, "gallery_overlay_" + kind);
        // Passes if any pixel differs from the grab taken before the overlay was opened.
        QVERIFY(image != before);
        // Closing without choosing an answer must end a pending task with an empty optional;
        // QCoro::waitFor runs an event loop until the task finishes, so a task that never ends
        // hangs here.
        window.overlayHost()->closeAll();
        // Snack bars are cleared through their own messenger, since the snack-bar row opens no
        // overlay route.
        SnackBarMessenger::of(&window)->clearSnackBars();
        if (task) QVERIFY(!QCoro::waitFor(*task).has_value());
    }
};

// Builds the application object and runs each private slot in turn, calling a *_data slot first to
// supply its rows.
QTEST_MAIN(TestWidgetGallery)
#include "tst_widget_gallery.moc"
