/*
 * Builds the sign-in page and drives its login and password-recovery flows. The constructor lays a
 * title strip over a gradient row that holds the brand panel and the form panel. It then ties the
 * page to the shared AuthProvider, whose changed signal keeps the error box and the button's
 * loading state in step. Pressing the login button runs _handleLogin, which validates the form,
 * awaits the provider's login and replaces the page by a CompanySelectionScreen or by the home
 * route. The recovery link tries the system browser first and falls back to a dialog that shows
 * the address and can try to open it once more.
 */
#include "screens/auth/login_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "models/company.h"
#include "platform/url_opener.h"
#include "providers/auth_provider.h"
#include "providers/provider_registry.h"
#include "screens/auth/brand_gradient_background.h"
#include "screens/auth/company_selection_screen.h"
#include "screens/common/page_context.h"
#include "services/app_config.h"
#include "utils/outcome.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/form_state.h"
#include "widgets/common/labels.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/navigator.h"
#include "widgets/common/note_box.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/scroll_column.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/window_chrome.h"
#include "widgets/theme/app_theme.h"

namespace {

// Upper bound on the form column's width; on wider surfaces the extra space goes to the stretches
// on either side of the form.
constexpr int kFormMaxWidth = 450;

// An icon centred in a rounded box of translucent white.
class IconBox : public QWidget {
public:
    // Only the box side is fixed here; paintEvent draws the picture at inner by inner pixels and
    // uses radius for the box corners.
    IconBox(const QPixmap& picture, int box, int inner, qreal radius, QWidget* parent)
        : QWidget(parent), m_picture(picture), m_inner(inner), m_radius(radius) {
        setFixedSize(box, box);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // White at alpha 51 of 255, that is 20 percent, so the gradient behind shows through the
        // box.
        p.setBrush(QColor(255, 255, 255, 51));
        p.drawRoundedRect(rect(), m_radius, m_radius);
        // One offset serves both axes because the constructor fixes a square size; for a 112 box
        // with an 80 picture it is (112 - 80) / 2 = 16.
        const int x = (width() - m_inner) / 2;
        p.drawPixmap(QRect(x, x, m_inner, m_inner), m_picture);
    }

private:
    QPixmap m_picture;
    int m_inner;
    qreal m_radius;
};

// A flat text-link button with a pointing-hand cursor, used for the recovery and sign-up links
// under the form.
QPushButton* linkButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    setVariant(button, Variant::TextLink);
    // Reached by Tab only, so its focus look always means the keyboard.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

}  // namespace

// The layout is built first because onAuthChanged, called at the end, writes into the error box
// and the login button created there.
LoginScreen::LoginScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("loginScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_buildWindowsLayout());
    // Made only once the fields exist under this widget; _handleLogin asks it to validate before
    // anything is sent.
    m_form = std::make_unique<FormState>(this);

    AuthProvider* auth = provider<AuthProvider>();
    connect(auth, &AuthProvider::changed, this, &LoginScreen::onAuthChanged);
    // Called once by hand so that an error or a running login the provider already holds shows as
    // soon as the page is built.
    onAuthChanged();
}

LoginScreen::~LoginScreen() = default;

// Joins AppConfig::siteRoot() with a fixed page path; the same string is opened in the browser and
// shown in the fallback dialog.
QString LoginScreen::recoveryAddress() {
    return AppConfig::siteRoot() + QStringLiteral("/pages/recuperar-senha.html");
}

QWidget* LoginScreen::_buildWindowsLayout() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_buildTitleStrip(page));

    auto* background = new BrandGradientBackground(page);
    background->setObjectName(QStringLiteral("loginBackground"));
    auto* row = new QHBoxLayout(background);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Stretch factors 5 and 4 share spare width between the two panels, so of 900 spare pixels
    // roughly 500 go to the brand panel and 400 to the form.
    row->addWidget(_buildBrandPanel(background), 5);
    row->addWidget(_buildFormPanel(background), 4);
    // Stretch 1 gives the gradient row all the height left under the title strip.
    column->addWidget(background, 1);
    return page;
}

QWidget* LoginScreen::_buildTitleStrip(QWidget* parent) {
    auto* strip = new TitleStrip(QStringLiteral("Quorvel"), parent);
    strip->setObjectName(QStringLiteral("loginTitleStrip"));
    return strip;
}

QWidget* LoginScreen::_buildBrandPanel(QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("loginBrandPanel"));
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(56, 32, 40, 32);
    outer->setSpacing(0);
    // Together with the closing addStretch, this keeps the brand block vertically centred whatever
    // the panel's height.
    outer->addStretch(1);

    // The SVG is rendered at the widget's device pixel ratio and then drawn into the 80 pixel
    // square of a 112 pixel IconBox.
    QPixmap logo = AppIcons::svgPixmap(QStringLiteral(":/images/logo.svg"), QSize(80, 80), QColor(),
                                       devicePixelRatioF());
    outer->addWidget(new IconBox(logo, 112, 80, 24, panel), 0, Qt::AlignLeft);
    outer->addSpacing(24);
    auto* name =
        plainLabel(QStringLiteral("Quorvel"),
                   QStringLiteral("color: white; font-size: 44px; font-weight: 700;"), panel);
    name->setObjectName(QStringLiteral("loginProductName"));
    outer->addWidget(name);
    outer->addSpacing(8);
    auto* tagline =
        plainLabel(QStringLiteral("Sistema completo de gestão de estoque e vendas"),
                   QStringLiteral("color: rgba(255,255,255,0.9); font-size: 18px;"), panel);
    // Lets the tagline break into several lines when the brand panel is narrower than the text.
    tagline->setWordWrap(true);
    outer->addWidget(tagline);
    outer->addSpacing(36);

    outer->addWidget(
        _buildFeatureItem(QStringLiteral("inventory"), QStringLiteral("Controle de Estoque"),
                          QStringLiteral("Gerencie seu inventário com facilidade"), panel));
    outer->addSpacing(20);
    outer->addWidget(_buildFeatureItem(QStringLiteral("point_of_sale"),
                                       QStringLiteral("Ponto de Venda"),
                                       QStringLiteral("Vendas rápidas e eficientes"), panel));
    outer->addSpacing(20);
    outer->addWidget(
        _buildFeatureItem(QStringLiteral("analytics"), QStringLiteral("Relatórios Completos"),
                          QStringLiteral("Análises detalhadas do seu negócio"), panel));
    outer->addStretch(1);
    return panel;
}

QWidget* LoginScreen::_buildFeatureItem(const QString& icon, const QString& title,
                                        const QString& subtitle, QWidget* parent) {
    auto* item = new QWidget(parent);
    item->setObjectName(QStringLiteral("loginFeatureItem"));
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    // The icon sits 12 px inside its box, as in the sign-up wizard's rows.
    row->addWidget(
        new IconBox(AppIcons::pixmap(icon, Qt::white, 28, devicePixelRatioF()), 52, 28, 12, item),
        0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(plainLabel(
        title, QStringLiteral("color: white; font-size: 18px; font-weight: 600;"), item));
    auto* sub = plainLabel(subtitle,
                           QStringLiteral("color: rgba(255,255,255,0.85); font-size: 14px;"), item);
    sub->setWordWrap(true);
    texts->addWidget(sub);
    // Stretch 1 hands the texts all the width the icon box leaves.
    row->addLayout(texts, 1);
    return item;
}

QWidget* LoginScreen::_buildFormPanel(QWidget* parent) {
    // The form lives in the scroll widget returned by scrollColumn, which setWidget fills below.
    auto* scroll = scrollColumn(parent, QStringLiteral("loginFormPanel"));
    setVariant(scroll, Variant::Surface);

    auto* surface = new QWidget;
    // Placed before it is filled: moving a built tree under another parent
    // makes Qt polish every styled widget in it again.
    scroll->setWidget(surface);
    surface->setObjectName(QStringLiteral("loginFormSurface"));
    surface->setAttribute(Qt::WA_StyledBackground);
    setVariant(surface, Variant::Surface);
    // The row holds stretch, form, stretch; with 100 against 1 on each side the form takes nearly
    // all width up to kFormMaxWidth, after which the two stretches share the rest and keep it
    // centred.
    auto* centre = new QHBoxLayout(surface);
    centre->setContentsMargins(32, 24, 32, 24);
    centre->addStretch(1);

    auto* form = new QWidget(surface);
    form->setObjectName(QStringLiteral("loginForm"));
    form->setMaximumWidth(kFormMaxWidth);
    // Expanding lets the form grow to its maximum width instead of staying at its size hint.
    form->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Paired with the stretch after the sign-up row, this centres the form vertically when the
    // surface is taller than it.
    column->addStretch(1);

    auto* heading =
        plainLabel(QStringLiteral("Bem-vindo de volta"),
                   QStringLiteral("color: " QSS_TEXT "; font-size: 30px; font-weight: 700;"), form);
    heading->setObjectName(QStringLiteral("loginHeading"));
    column->addWidget(heading);
    column->addSpacing(6);
    column->addWidget(
        plainLabel(QStringLiteral("Faça login para continuar"), Variant::EmptyText, form));
    column->addSpacing(32);

    CustomTextField::Options email;
    email.label = QStringLiteral("Email");
    email.prefixIcon = QStringLiteral("email");
    email.keyboardType = CustomTextField::KeyboardType::EmailAddress;
    // Only an "@" is looked for, and the text is not trimmed for the test.
    email.validator = [](const QString& text) -> std::optional<QString> {
        if (text.isEmpty()) return QStringLiteral("Digite seu email");
        // For example "ana" gets the second message, while "@" alone passes.
        if (!text.contains(QLatin1Char('@'))) return QStringLiteral("Digite um email válido");
        return std::nullopt;
    };
    m_email = new CustomTextField(email, form);
    m_email->setObjectName(QStringLiteral("emailField"));
    column->addWidget(m_email);
    column->addSpacing(16);

    CustomTextField::Options password;
    password.label = QStringLiteral("Senha");
    password.prefixIcon = QStringLiteral("lock");
    password.obscureText = true;
    password.validator = [](const QString& text) -> std::optional<QString> {
        if (text.isEmpty()) return QStringLiteral("Digite sua senha");
        // Counts QChar units: "abc12" has 5 and is refused, "abc123" passes.
        if (text.size() < 6) return QStringLiteral("Senha deve ter pelo menos 6 caracteres");
        return std::nullopt;
    };
    m_password = new CustomTextField(password, form);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->addObscureToggle();
    column->addWidget(m_password);
    column->addSpacing(16);

    // noteBox hands back both the box and its text label; later only the label's text and the
    // box's visibility change, in onAuthChanged.
    const NoteBox error = noteBox(Tone::Danger, QString(), form, QStringLiteral("error_outline"));
    m_errorBox = error.box;
    m_errorBox->setObjectName(QStringLiteral("loginErrorBox"));
    m_errorText = error.text;
    m_errorText->setObjectName(QStringLiteral("loginErrorText"));
    // Stays hidden until onAuthChanged finds an error in the provider.
    m_errorBox->hide();
    column->addWidget(m_errorBox);
    column->addSpacing(16);

    m_loginButton = new LoadingButton(QStringLiteral("Entrar"), form);
    // The coroutine starts on the click and its task is not awaited; m_loginRunning in
    // _handleLogin stops a second click from starting another login while one waits.
    connect(m_loginButton, &QAbstractButton::clicked, this, [this] {
        auto task = _handleLogin();
        Q_UNUSED(task);
    });
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    desktop_manners::submitOnEnter(form, m_loginButton);
    column->addWidget(m_loginButton);
    column->addSpacing(12);

    auto* forgot = linkButton(QStringLiteral("Esqueci minha senha"), form);
    forgot->setObjectName(QStringLiteral("forgotPasswordButton"));
    connect(forgot, &QPushButton::clicked, this, [this] {
        auto task = _openPasswordRecovery();
        Q_UNUSED(task);
    });
    column->addWidget(forgot, 0, Qt::AlignHCenter);
    column->addSpacing(4);

    auto* signUpRow = new QHBoxLayout;
    signUpRow->setSpacing(0);
    signUpRow->addStretch(1);
    signUpRow->addWidget(plainLabel(QStringLiteral("Não tem uma conta? "),
                                    QStringLiteral("color: " QSS_TEXT_SUBTLE ";"), form));
    auto* signUp = linkButton(QStringLiteral("Cadastrar"), form);
    signUp->setObjectName(QStringLiteral("signUpButton"));
    connect(signUp, &QPushButton::clicked, this, [this] {
        // Without an enclosing navigator the click does nothing.
        if (Navigator* navigator = navigatorOf(this)) {
            auto task = navigator->pushNamed(QStringLiteral("/register_wizard"));
            Q_UNUSED(task);
        }
    });
    signUpRow->addWidget(signUp);
    signUpRow->addStretch(1);
    column->addLayout(signUpRow);
    column->addStretch(1);

    centre->addWidget(form, 100);
    centre->addStretch(1);
    return scroll;
}

// Copies the provider's error text, or an empty string, into the label, shows the box only while
// an error is set, and sets the button's loading state from the provider.
void LoginScreen::onAuthChanged() {
    AuthProvider* auth = provider<AuthProvider>();
    const auto& error = auth->error();
    m_errorText->setText(error.value_or(QString()));
    m_errorBox->setVisible(error.has_value());
    m_loginButton->setLoading(auth->isLoading());
}

void LoginScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The page opens ready for typing, unless something above it (a dialog,
    // a sheet) holds the keyboard.
    QWidget* focused = QApplication::focusWidget();
    if (focused && isAncestorOf(focused)) return;
    // A sheet on its way out (the sign-out question) keeps nothing.
    if (ModalRoute* route = focused ? ModalRoute::enclosing(focused) : nullptr;
        route && !route->isClosing())
        return;
    // Reached when nothing has focus, when focus sits outside this page and any modal route, or
    // when its route is closing.
    m_email->editor()->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> LoginScreen::_handleLogin() {
    // Returns at once if an earlier login is still awaited or any field fails validation; the
    // running flag is set only after both checks pass.
    if (m_loginRunning || !m_form->validate()) co_return;
    // The await below can outlive the page; the QPointer becomes null if the page is deleted
    // meanwhile.
    QPointer<LoginScreen> self(this);
    m_loginRunning = true;
    // The email is trimmed and the password is sent as typed; these same two strings go to the
    // company screen so it can log in again.
    const QString email = m_email->text().trimmed();
    const QString password = m_password->text();
    AuthProvider* auth = provider<AuthProvider>();
    const LoginResult result = co_await auth->login(email, password);
    // A deleted page ends the coroutine here, before any member is touched.
    if (!self) co_return;
    m_loginRunning = false;
    // The flag is cleared before the visibility test, so a page that comes back into view can log
    // in again; a page that is not shown skips focus and navigation.
    if (!isStillShown(this)) co_return;
    if (!result.isSuccess) {
        // Most likely a mistyped password: the caret goes back there, the
        // text selected, ready to be typed again.
        m_password->editor()->setFocus(Qt::OtherFocusReason);
        // With the old text selected, the next keystroke replaces it; lineEdit can give null,
        // hence the check.
        if (QLineEdit* line = m_password->lineEdit()) line->selectAll();
        co_return;
    }

    Navigator* navigator = navigatorOf(this);
    if (!navigator) co_return;
    // A company choice comes first: the page is replaced by a CompanySelectionScreen built from
    // the returned companies. A success with neither companies nor a user leaves the page as it
    // is.
    if (result.isSuccess && result.requiresCompanySelection && result.companies) {
        navigator->pushReplacement(
            new CompanySelectionScreen(*result.companies, result.isSuperAdmin, email, password));
    } else if (result.isSuccess && result.user) {
        navigator->pushReplacementNamed(QStringLiteral("/home"));
    }
    // A failure is already in the error box, through the model.
}

QCoro::Task<> LoginScreen::_openPasswordRecovery() {
    const QUrl address(recoveryAddress());
    // Opens the page only when UrlOpener says it can; a false answer or any exception from either
    // call falls through to the dialog.
    try {
        UrlOpener& opener = UrlOpener::instance();
        if (opener.canLaunch(address)) {
            opener.openUrl(address);
            co_return;
        }
    } catch (...) {
        // Cannot open it: the dialog below gives the address to copy.
    }
    co_await _showRecoveryDialog();
}

QCoro::Task<> LoginScreen::_showRecoveryDialog() {
    // No dialog for a page that is no longer on screen.
    if (!isStillShown(this)) co_return;
    // Guards the follow-up after the dialog closes, since the page may be deleted while it is
    // open.
    QPointer<LoginScreen> self(this);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("recoveryDialog"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    auto* icon = new QLabel(content);
    icon->setPixmap(AppIcons::pixmap(QStringLiteral("lock_reset"), AppTheme::primary, 28,
                                     content->devicePixelRatioF()));
    titleRow->addWidget(icon);
    auto* title = plainLabel(QStringLiteral("Recuperar Senha"), Variant::Heading, content);
    title->setObjectName(QStringLiteral("recoveryTitle"));
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto* intro =
        plainLabel(QStringLiteral("O sistema de recuperação de senha está sendo configurado."),
                   Variant::Body, content);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* box = new QWidget(content);
    box->setObjectName(QStringLiteral("recoveryInfoBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    setVariant(box, Variant::PlainBox, Tone::Info);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(12, 12, 12, 12);
    boxColumn->setSpacing(4);
    const QString bold = QStringLiteral("font-weight: 700; color: " QSS_TEXT ";");
    boxColumn->addWidget(plainLabel(QStringLiteral("📧 Entre em contato:"), bold, box));
    auto* email =
        plainLabel(AppConfig::supportEmail(), QStringLiteral("color: " QSS_TEXT ";"), box);
    email->setObjectName(QStringLiteral("recoverySupportEmail"));
    // The support address can be selected with the mouse and the link also with the keyboard, so
    // both can be copied by hand.
    email->setTextInteractionFlags(Qt::TextSelectableByMouse);
    boxColumn->addWidget(email);
    boxColumn->addSpacing(8);
    boxColumn->addWidget(plainLabel(QStringLiteral("🔗 Link direto:"), bold, box));
    auto* link = plainLabel(
        recoveryAddress(),
        QStringLiteral("color: " QSS_TEXT "; font-family: monospace; font-size: 13px;"), box);
    link->setObjectName(QStringLiteral("recoveryAddress"));
    link->setWordWrap(true);
    link->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    boxColumn->addWidget(link);
    layout->addWidget(box);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    QPushButton* close =
        createDialogButton(QStringLiteral("Fechar"), DialogButtonStyle::Text, QColor(), content);
    close->setObjectName(QStringLiteral("recoveryCloseButton"));
    // Each button closes the dialog through its own widget, Fechar with no value and the test
    // button with true; the button is also the connection's context, so the lambda goes when the
    // button does.
    QObject::connect(close, &QPushButton::clicked, close, [close] { closeWithoutValue(close); });
    actions->addWidget(close);
    QPushButton* test = createDialogButton(QStringLiteral("Testar Navegador"),
                                           DialogButtonStyle::Filled, QColor(), content);
    test->setObjectName(QStringLiteral("recoveryTestButton"));
    QObject::connect(test, &QPushButton::clicked, test, [test] { closeWithTrue(test); });
    actions->addWidget(test);
    layout->addLayout(actions);

    DialogOptions options;
    options.objectName = QStringLiteral("recoveryDialogRoute");
    // choice is empty after a close without a value; only an explicit true, and only while the
    // page still exists, leads on.
    const std::optional<bool> choice = co_await showAppDialog(content, options, this);
    if (choice == true && self) _tryAlternativeLaunch();
}

// Tries once more to open the recovery address, catching any failure in an Outcome instead of
// letting it escape.
void LoginScreen::_tryAlternativeLaunch() {
    const Outcome<void> opened =
        attemptNow([] { UrlOpener::instance().openUrl(QUrl(recoveryAddress())); });
    // Messages need a page on screen; if the page was hidden meanwhile, the outcome is dropped.
    if (!isStillShown(this)) return;
    // Success shows a note for 3000 ms; a failure shows the caught error text, after "Erro: ", for
    // the same time.
    if (opened.ok())
        showSnackBar(this, QStringLiteral("🔍 Abrindo busca. O sistema está em desenvolvimento."),
                     QColor(), 3000);
    else
        showErrorMessage(this, QStringLiteral("Erro: ") + opened.error(), 3000);
}
