#include "screens/home/auth_wrapper.h"

#include <QDebug>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/ui/window_shell.h"
#include "providers/auth_provider.h"
#include "providers/provider_registry.h"
#include "providers/stock_notification_provider.h"
#include "screens/auth/login_screen.h"
#include "screens/common/page_context.h"
#include "screens/home/home_screen.h"
#include "services/reply_worker.h"
#include "utils/outcome.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/window_chrome.h"
#include "widgets/theme/app_theme.h"

namespace {

QString orNull(const std::optional<qint64>& value) {
    return value ? QString::number(*value) : QStringLiteral("null");
}

QCoro::Task<> runStockChecks() {
    const Outcome<void> checked = co_await attempt(provider<StockNotificationProvider>()->init());
    if (!checked.ok())
        qWarning().noquote() << "❌ AuthWrapper: falha nas verificações de estoque:"
                             << checked.error();
}

}  // namespace

void startStockChecksAfterSignIn() {
    // After the frame that shows the main window: a zero timer, as a posted
    // call would run in the pass that builds it, ahead of its first frame.
    window_shell::nextTurn(QCoreApplication::instance(), [] {
        auto task = runStockChecks();
        Q_UNUSED(task);
    });
}

StartLoadingScreen::StartLoadingScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("startLoadingScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setVariant(this, Variant::Tinted);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The window is frameless: even while it loads it can be moved and closed.
    outer->addWidget(new TitleStrip(QStringLiteral("Quorvel"), this));
    auto* column = new QVBoxLayout;
    outer->addLayout(column, 1);
    column->addStretch(1);

    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("startLogo"));
    logo->setFixedSize(120, 120);
    logo->setAlignment(Qt::AlignCenter);
    QPixmap picture = AppIcons::svgPixmap(QStringLiteral(":/images/logo.svg"), QSize(120, 120),
                                          QColor(), devicePixelRatioF());
    if (picture.isNull()) {
        // The picture is missing: a grey box with a picture icon.
        logo->setStyleSheet(QStringLiteral("background: " QSS_BORDER ";"));
        picture =
            AppIcons::pixmap(QStringLiteral("image"), AppTheme::textHint, 50, devicePixelRatioF());
    }
    logo->setPixmap(picture);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    column->addWidget(new CircularProgressIndicator(36, 4, AppTheme::primary, this), 0,
                      Qt::AlignHCenter);
    column->addSpacing(16);
    auto* text = new QLabel(QStringLiteral("Carregando..."), this);
    text->setObjectName(QStringLiteral("startLoadingText"));
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    setVariant(text, Variant::EmptyText);
    column->addWidget(text);
    column->addStretch(1);
}

AuthWrapper::AuthWrapper(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("authWrapper"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(provider<AuthProvider>(), &AuthProvider::changed, this, &AuthWrapper::_onAuthChanged);
    _chooseScreen();
}

AuthWrapper::~AuthWrapper() = default;

void AuthWrapper::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_restoreAsked) return;
    m_restoreAsked = true;
    // The restore reaches the credential store over D-Bus and the network:
    // the loading screen is drawn first.
    window_shell::afterFirstFrame(this, [this] { _startRestore(); });
}

void AuthWrapper::_startRestore() {
    m_restoreRunning = true;
    auto task = _restore(this);
    Q_UNUSED(task);
}

QCoro::Task<> AuthWrapper::_restore(QPointer<AuthWrapper> self) {
    const Outcome<void> restored = co_await attempt(provider<AuthProvider>()->init());
    if (!restored.ok())
        qWarning().noquote() << "❌ AuthWrapper: falha ao restaurar a sessão:" << restored.error();
    if (!self) co_return;
    self->m_restoreRunning = false;
    self->m_restoreDone = true;
    // The model's last notification has normally chosen the screen already.
    if (self->m_shown == Screen::Loading) self->_chooseScreen();
}

void AuthWrapper::_onAuthChanged() {
    // The restore at start decides at once (the loading screen shows while it
    // runs). Any later operation was started by the page shown here: that page
    // goes on first when the operation ends (it may open the company choice,
    // "/home" or "/login" in place of this screen), and the choice follows on
    // the next turn, once for any number of notifications.
    if (m_restoreRunning) {
        _chooseScreen();
        return;
    }
    if (m_choicePending) return;
    m_choicePending = true;
    QTimer::singleShot(0, this, [this] {
        m_choicePending = false;
        if (isStillShown(this)) _chooseScreen();
    });
}

void AuthWrapper::_chooseScreen() {
    const AuthProvider* auth = provider<AuthProvider>();
    if (m_restoreRunning && auth->isLoading()) {
        _show(Screen::Loading);
        return;
    }
    // A sign-in or sign-out started from the page shown here keeps that page
    // until it ends; the page goes on from there.
    if (auth->isLoading() && (m_shown == Screen::Login || m_shown == Screen::Home)) return;

    // Already showing what the state asks for: nothing to log or start again
    // (the stock checks run once per showing of the main window).
    const Screen wanted = auth->user() ? Screen::Home : Screen::Login;
    if (wanted == m_shown && m_current) return;

    if (!auth->user()) {
        qDebug().noquote() << "🔐 AuthWrapper: Usuário não logado - mostrando LoginScreen";
        _show(Screen::Login);
        return;
    }
    const User& user = *auth->user();
    qDebug().noquote() << "🔐 AuthWrapper: Usuário logado detectado";
    qDebug().noquote() << "🔐 AuthWrapper: User ID: " + orNull(user.id);
    qDebug().noquote() << "🔐 AuthWrapper: Company ID: " + orNull(user.companyId);
    qDebug().noquote() << "🔐 AuthWrapper: User Type: " +
                              (user.userType.isNull() ? QStringLiteral("null") : user.userType);
    // Once per session: a page that opened "/home" for it has started them.
    if (provider<AuthProvider>()->takeNewSession()) startStockChecksAfterSignIn();
    _show(Screen::Home);
}

void AuthWrapper::_show(Screen screen) {
    if (screen == m_shown && m_current) return;
    if (QWidget* old = m_current) {
        layout()->removeWidget(old);
        // Taken out at once, so that a flow still running in it sees that it
        // is no longer shown; freed later, as it may be inside a call.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
        // The start-up's passing allocations (the restore, the waiting page)
        // are gone once it has made way: their pages go back to the system.
        if (m_shown == Screen::Loading)
            QTimer::singleShot(0, this, &ReplyWorker::returnFreedMemoryLater);
    }
    QWidget* page = nullptr;
    switch (screen) {
        case Screen::Loading:
            page = new StartLoadingScreen(this);
            break;
        case Screen::Login:
            page = new LoginScreen(this);
            break;
        case Screen::Home:
            page = new HomeScreen(0, this);
            break;
        case Screen::None:
            break;
    }
    m_current = page;
    m_shown = screen;
    if (page) {
        layout()->addWidget(page);
        page->show();
    }
}
