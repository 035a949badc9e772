/*
 * Shows one customer's credit account as a page: a green app bar, a tab bar and a stack that swaps
 * the three tab pages for a loading widget while a read runs. loadAccount reads the account
 * through readCreditAccount and keeps each part that arrived. It hands the purchase records to
 * DebtPaymentDesk to judge payments whose answer was lost, then calls redraw. redraw rebuilds the
 * credit and sales tabs from that kept state and refills the history list. Payments go from the
 * sheet to the desk's pay, and its End decides whether the page redraws, reloads or both. After
 * every await a QPointer and isStillShown are checked before any member is touched.
 */
#include "screens/customers/customer_detail_screen.h"
#include "widgets/theme/app_theme.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

#include "providers/auth_provider.h"
#include "providers/customer_changes.h"
#include "providers/debt_payment_settlement.h"
#include "providers/provider_registry.h"
#include "screens/common/page_context.h"
#include "screens/customers/credit_account_read.h"
#include "screens/customers/credit_limit_dialog.h"
#include "screens/customers/customer_form_screen.h"
#include "screens/customers/customer_history_list.h"
#include "screens/customers/debt_payment_desk.h"
#include "screens/customers/debt_payment_sheet.h"
#include "services/credit_account_rules.h"
#include "utils/app_exception.h"
#include "utils/failure_detail.h"
#include "utils/money.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/labels.h"
#include "widgets/common/loading_widget.h"
#include "widgets/common/navigator.h"
#include "widgets/common/scroll_column.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"

using namespace credit_account;

namespace {

// Passed with every detached task and to readCreditAccount, and used as the prefix of this page's
// log lines.
const QString kTag = QStringLiteral("[CUSTOMER_DETAIL]");

// True only while the registry's AuthProvider holds a user; without one the account read and the
// credit limit change are not attempted.
bool signedIn() {
    return ProviderRegistry::instance().get<AuthProvider>()->user().has_value();
}

// Builds a fixed 40×40 auto-raised button with a white 24 px icon, styled for the green app bar.
// `name` becomes its object name and `accessible` its accessible name.
QToolButton* appBarButton(const QString& icon, const QString& name, const QString& accessible,
                          QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAccessibleName(accessible);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(AppIcons::icon(icon, Qt::white, 24));
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(40, 40);
    setVariant(button, Variant::OnPrimaryIconButton);
    return button;
}

// A white card, or a panel in the tone of what it tells.
QWidget* card(QWidget* parent, const QString& name, std::optional<Tone> tone = std::nullopt) {
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    // Without WA_StyledBackground a plain QWidget does not paint the background its style sheet
    // variant gives it.
    box->setAttribute(Qt::WA_StyledBackground);
    if (tone)
        setVariant(box, Variant::Panel, *tone);
    else
        setVariant(box, Variant::Card);
    return box;
}

}  // namespace

CustomerDetailScreen::CustomerDetailScreen(Customer customer, QWidget* parent)
    : QWidget(parent), m_customerId(customer.id), m_customer(std::move(customer)) {
    setObjectName(QStringLiteral("customerDetailScreen"));
    setWindowTitle(QStringLiteral("Detalhes do Cliente"));
    QPointer<CustomerDetailScreen> target(this);
    // The desk gets three callbacks. The first reloads through a QPointer, so it does nothing once
    // the page is destroyed or no longer shown. The second redraws and the third reports whether
    // the page is still shown; these two capture a raw `this`.
    m_desk = new DebtPaymentDesk(
        this, m_customerId,
        [target] {
            if (target && isStillShown(target)) startDetached(target->_loadCustomerData(), kTag);
        },
        [this] { redraw(); }, [this] { return isStillShown(this); });
    // Its green bar has the back arrow: the title strip must not add another.
    setProperty(Navigator::kOwnBackProperty, true);
    // The muted surface fills every gap between cards and behind the loading widget.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppTheme::surfaceMuted);
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildAppBar());

    // Tab order must match m_tabs' pages (0 credit, 1 sales, 2 history), because currentChanged
    // sets the stack's index directly.
    m_tabBar = new QTabBar(this);
    m_tabBar->setObjectName(QStringLiteral("customerDetailTabs"));
    m_tabBar->setExpanding(true);
    m_tabBar->setDrawBase(false);
    m_tabBar->addTab(AppIcons::icon(QStringLiteral("credit_card"), Qt::white, 20),
                     QStringLiteral("Crédito"));
    m_tabBar->addTab(AppIcons::icon(QStringLiteral("shopping_cart"), Qt::white, 20),
                     QStringLiteral("Vendas"));
    m_tabBar->addTab(AppIcons::icon(QStringLiteral("history"), Qt::white, 20),
                     QStringLiteral("Histórico"));
    m_tabBar->setStyleSheet(
        QStringLiteral("QTabBar { background: " QSS_PRIMARY "; }"
                       "QTabBar::tab { background: " QSS_PRIMARY
                       "; color: rgba(255,255,255,180); padding: 10px 16px; "
                       "font-weight: 600; border: none; border-bottom: 3px solid transparent; }"
                       "QTabBar::tab:selected { color: white; border-bottom: 3px solid white; }"
                       "QTabBar::tab:focus { text-decoration: underline; }"));
    layout->addWidget(m_tabBar);

    m_body = new QStackedWidget(this);
    m_body->setObjectName(QStringLiteral("customerDetailBody"));
    // m_tabs is page 0 of m_body and the LoadingWidget is page 1; setLoading switches between
    // them.
    m_tabs = new QStackedWidget(m_body);
    m_tabs->setObjectName(QStringLiteral("customerDetailTabContents"));
    // These two are placeholders: the first redraw removes pages 0 and 1 and inserts the real
    // credit and sales tabs. The history list at index 2 is kept and only refilled.
    m_tabs->addWidget(new QWidget(m_tabs));
    m_tabs->addWidget(new QWidget(m_tabs));
    m_historyList = new CustomerHistoryList(m_tabs);
    m_tabs->addWidget(m_historyList);
    m_body->addWidget(m_tabs);
    m_body->addWidget(new LoadingWidget(m_body));
    layout->addWidget(m_body, 1);
    connect(m_tabBar, &QTabBar::currentChanged, m_tabs, &QStackedWidget::setCurrentIndex);

    // Builds the tabs from the state held before any read, so the page has content under the busy
    // indicator from the start.
    redraw();
    // The first frame shows the busy indicator; the reads start after it.
    setLoading(true);
    // The zero timer runs the first load once the constructor has returned and the event loop
    // turns, never from inside construction.
    QTimer::singleShot(0, this, [this] { startDetached(_loadCustomerData(), kTag); });
}

CustomerDetailScreen::~CustomerDetailScreen() = default;

// Comes from the desk: true while a payment waits to be confirmed. The pay footer and the empty
// sales text change their meaning while it holds.
bool CustomerDetailScreen::awaitsPaymentCheck() const {
    return m_desk->awaitsCheck();
}

bool CustomerDetailScreen::isPaying() const {
    return m_desk->paying();
}

// Index into the fixed tab order: 0 credit, 1 sales, 2 history.
int CustomerDetailScreen::currentTab() const {
    return m_tabBar->currentIndex();
}

QWidget* CustomerDetailScreen::buildAppBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("customerDetailAppBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(56);
    setVariant(bar, Variant::AppBar);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(8);
    QToolButton* back =
        appBarButton(QStringLiteral("arrow_back"), QStringLiteral("customerDetailBack"),
                     QStringLiteral("Voltar"), bar);
    back->setToolTip(QStringLiteral("Voltar"));
    // The back arrow leaves through closeWithoutValue. kOwnBackProperty keeps the navigator from
    // adding a second one.
    connect(back, &QToolButton::clicked, this, [this] { closeWithoutValue(this); });
    row->addWidget(back);
    // The title stays empty until redraw sets it to the customer's name, or to "Cliente" when no
    // customer is held.
    m_title = plainLabel(QString(),
                         QStringLiteral("color: white; font-size: 20px; font-weight: 600;"), bar);
    m_title->setObjectName(QStringLiteral("customerDetailTitle"));
    row->addWidget(m_title, 1);
    QToolButton* edit = appBarButton(QStringLiteral("edit"), QStringLiteral("customerDetailEdit"),
                                     QStringLiteral("Editar"), bar);
    // The edit, refresh and back actions run as detached tasks, so a click returns at once while
    // the coroutine carries on.
    connect(edit, &QToolButton::clicked, this, [this] { startDetached(editCustomer(), kTag); });
    row->addWidget(edit);
    QToolButton* refresh =
        appBarButton(QStringLiteral("refresh"), QStringLiteral("customerDetailRefresh"),
                     QStringLiteral("Atualizar"), bar);
    connect(refresh, &QToolButton::clicked, this,
            [this] { startDetached(_loadCustomerData(), kTag); });
    row->addWidget(refresh);
    return bar;
}

// Page 1 of m_body is the loading widget and page 0 holds the tabs.
void CustomerDetailScreen::setLoading(bool loading) {
    m_loading = loading;
    m_body->setCurrentIndex(loading ? 1 : 0);
}

// Rebuilds the credit and sales tabs completely from m_customer, m_credit, m_pendingSales and
// m_history, then refills the history list. It is the one path that makes the page match its
// state, so every change of that state must be followed by a call here.
void CustomerDetailScreen::redraw() {
    m_title->setText(m_customer ? m_customer->name : QStringLiteral("Cliente"));
    // Taken before pages are removed and inserted, because those calls can move the stack's
    // current index; it is restored at the end.
    const int tab = m_tabBar->currentIndex();
    QWidget* oldCredit = m_tabs->widget(0);
    QWidget* oldSales = m_tabs->widget(1);
    m_tabs->removeWidget(oldCredit);
    m_tabs->removeWidget(oldSales);
    // deleteLater waits for the event loop, so a redraw started from a signal of a widget inside
    // an old tab does not destroy that widget while its handler still runs.
    oldCredit->deleteLater();
    oldSales->deleteLater();
    // The old pay button goes with the old sales tab. buildPayFooter sets it again only when a
    // footer is built, so it stays null when nothing is owed.
    m_payButton = nullptr;
    m_tabs->insertWidget(0, _buildCreditTab());
    m_tabs->insertWidget(1, _buildSalesTab());
    m_historyList->setSales(m_history);
    m_tabs->setCurrentIndex(tab);
}

// Each full reload uses tell = true, so findings about payments with a lost answer are reported.
QCoro::Task<> CustomerDetailScreen::_loadCustomerData() {
    co_await loadAccount(true);
}

// Each call takes a new serial from m_loadSerial, and results are applied only if no later call
// has started. Example: refresh starts load 5; a second refresh starts load 6 before 5 returns; 5
// sees 6 != 5 and drops its read, and only 6 updates the page.
QCoro::Task<> CustomerDetailScreen::loadAccount(bool tell) {
    QPointer<CustomerDetailScreen> self(this);
    const quint64 serial = ++m_loadSerial;
    setLoading(true);
    if (!signedIn()) {
        // Nothing can be read without a signed-in user: the page keeps what it had.
        qWarning().noquote() << "❌" << kTag
                             << "Erro ao carregar dados: Exception: Usuário não autenticado";
        if (serial != m_loadSerial) co_return;
        setLoading(false);
        // With no user, what the page already shows stays as it is; only the busy indicator goes
        // and the retry message is offered.
        if (isStillShown(this))
            showRetryMessage(QStringLiteral("Erro de conexão. Usando dados básicos do cliente."),
                             AppTheme::danger);
        co_return;
    }
    CreditAccountRead read =
        co_await readCreditAccount(m_service, m_customerId, kTag, QPointer<QObject>(this));
    // The page may be destroyed or hidden while the read was awaited; no member is touched after
    // that.
    if (!self || !isStillShown(self)) co_return;
    // A newer load is under way (or done): what this one read is older.
    if (serial != m_loadSerial) co_return;

    // Collects the names of the parts that failed, for a single combined retry message.
    QStringList failed;
    // A failed customer read keeps the customer held before. Credit, open sales and history are
    // cleared first instead, so a part that failed shows as missing rather than as an old figure.
    if (read.customer.ok())
        m_customer = read.customer.value();
    else
        failed << kCustomerPart;
    m_credit.reset();
    if (read.credit.ok())
        m_credit = read.credit.value();
    else
        failed << kCreditPart;
    m_pendingSales.clear();
    if (read.pendingSales.ok())
        m_pendingSales = read.pendingSales.value();
    else
        failed << kPendingPart;
    m_history.clear();
    if (read.history.ok()) {
        // A history answer that arrived but reports no success leaves the history empty without
        // being listed as a failed part.
        if (read.history.value().success) m_history = read.history.value().salesHistory;
    } else {
        failed << kHistoryPart;
    }
    // Payments of this customer whose answer was lost, here or at another
    // page or till, are judged by their records in the purchases just read.
    const QList<debt_payment::Finding> findings = m_desk->judge(historyRecords(read));
    // The loading widget goes before redraw, so the rebuilt tabs show as soon as they exist.
    setLoading(false);
    redraw();
    // When tell is set and the desk reports a finding, the failed-parts message is skipped. With
    // tell false, findings are still judged, but the desk is not asked to report them.
    if (tell && m_desk->tell(findings)) co_return;
    if (!failed.isEmpty()) showRetryMessage(failedPartsMessage(failed), AppTheme::warning);
}

// Does nothing when no SnackBarMessenger is found for this page. The retry action holds only a
// QPointer, since the snack bar can outlive the page.
void CustomerDetailScreen::showRetryMessage(const QString& text, const QColor& colour) {
    SnackBarMessenger* messenger = SnackBarMessenger::of(this);
    if (!messenger) return;
    SnackBarOptions options;
    options.backgroundColour = colour;
    QPointer<CustomerDetailScreen> target(this);
    options.action = SnackBarAction{QStringLiteral("Tentar Novamente"),
                                    [target] {
                                        if (target && isStillShown(target))
                                            startDetached(target->_loadCustomerData(), kTag);
                                    },
                                    Qt::white};
    messenger->showSnackBar(text, options);
}

// An invalid colour falls back to the normal text colour. Example: with no used credit, QColor()
// is passed, so the value is drawn in QSS_TEXT rather than the warning colour.
QWidget* CustomerDetailScreen::_buildCreditRow(const QString& label, const QString& value,
                                               const QColor& colour, const QString& name,
                                               QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(plainLabel(label, Variant::Body, row));
    layout->addStretch(1);
    const QString style = QStringLiteral("font-size: 15px; font-weight: 700; color: %1;")
                              .arg(colour.isValid() ? colour.name() : QStringLiteral(QSS_TEXT));
    QLabel* text = plainLabel(value, style, row);
    text->setObjectName(name);
    layout->addWidget(text);
    return row;
}

QWidget* CustomerDetailScreen::_buildCreditTab() {
    // Created without a parent; the page takes it over when redraw inserts it into m_tabs.
    auto* scroll = scrollColumn(nullptr, QStringLiteral("creditTab"));
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("creditTabPage"));
    page->setAttribute(Qt::WA_StyledBackground);
    setVariant(page, Variant::Muted);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    QWidget* creditCard = card(page, QStringLiteral("creditCard"));
    auto* inner = new QVBoxLayout(creditCard);
    inner->setContentsMargins(16, 16, 16, 16);
    inner->setSpacing(8);
    auto* headRow = new QHBoxLayout;
    headRow->addWidget(
        plainLabel(QStringLiteral("Situação do Crédito"), Variant::Title, creditCard));
    headRow->addStretch(1);
    // The limit button is built in both branches, so the limit can be changed even when the credit
    // read failed.
    auto* limitButton = new QToolButton(creditCard);
    limitButton->setObjectName(QStringLiteral("creditLimitEdit"));
    limitButton->setToolTip(QStringLiteral("Alterar limite"));
    limitButton->setAccessibleName(QStringLiteral("Alterar limite"));
    limitButton->setAutoRaise(true);
    limitButton->setCursor(Qt::PointingHandCursor);
    limitButton->setIcon(AppIcons::icon(QStringLiteral("edit"), AppTheme::info, 22));
    connect(limitButton, &QToolButton::clicked, this,
            [this] { startDetached(_updateCreditLimit(), kTag); });
    headRow->addWidget(limitButton);
    inner->addLayout(headRow);

    // Without credit data, a warning panel with its own retry takes the place of the figures.
    if (!m_credit) {
        QWidget* box = card(creditCard, QStringLiteral("creditUnavailable"), Tone::Warning);
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(16, 16, 16, 16);
        boxColumn->addWidget(iconLabel(QStringLiteral("warning"), AppTheme::warning, 32, box), 0,
                             Qt::AlignHCenter);
        QLabel* title = plainLabel(
            QStringLiteral("Informações de crédito indisponíveis"),
            QStringLiteral("font-weight: 700; color: " QSS_ON_WARNING_CONTAINER ";"), box);
        title->setObjectName(QStringLiteral("creditUnavailableTitle"));
        title->setAlignment(Qt::AlignCenter);
        boxColumn->addWidget(title);
        QLabel* text = plainLabel(
            QStringLiteral("Não foi possível carregar as informações de crédito do cliente."),
            QStringLiteral("color: " QSS_TEXT_SUBTLE ";"), box);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        boxColumn->addWidget(text);
        auto* retry = new QPushButton(AppIcons::icon(QStringLiteral("refresh"), AppTheme::info, 18),
                                      QStringLiteral("Tentar Novamente"), box);
        retry->setObjectName(QStringLiteral("creditRetry"));
        retry->setFlat(true);
        retry->setCursor(Qt::PointingHandCursor);
        setVariant(retry, Variant::TextLink, Tone::Info);
        connect(retry, &QPushButton::clicked, this,
                [this] { startDetached(_loadCustomerData(), kTag); });
        boxColumn->addWidget(retry, 0, Qt::AlignHCenter);
        inner->addWidget(box);
    } else {
        const CustomerCredit& c = *m_credit;
        inner->addWidget(_buildCreditRow(QStringLiteral("Limite Total"), c.formattedCreditLimit(),
                                         {}, QStringLiteral("creditLimitValue"), creditCard));
        // Used credit turns to the warning colour only when above zero. Available credit is green
        // only when above zero, so an account with exactly nothing left already shows red.
        inner->addWidget(_buildCreditRow(QStringLiteral("Crédito Usado"), c.formattedUsedCredit(),
                                         c.usedCredit.isPositive() ? AppTheme::warning : QColor(),
                                         QStringLiteral("creditUsedValue"), creditCard));
        inner->addWidget(
            _buildCreditRow(QStringLiteral("Crédito Disponível"), c.formattedAvailableCredit(),
                            c.availableCredit.isPositive() ? AppTheme::success : AppTheme::danger,
                            QStringLiteral("creditAvailableValue"), creditCard));
        // Over the limit, both the bar and the percentage turn red.
        const bool over = c.usedCredit > c.creditLimit;
        auto* bar = new QProgressBar(creditCard);
        bar->setObjectName(QStringLiteral("creditUsageBar"));
        // A range of 0 to 1000 gives tenths of a percent. Example: a fill of 0.4567 becomes
        // lround(456.7) = 457.
        bar->setRange(0, 1000);
        bar->setValue(int(std::lround(usageBarFill(c.usedCredit, c.creditLimit) * 1000)));
        bar->setTextVisible(false);
        bar->setFixedHeight(8);
        // The chosen colour is also kept as a barColour property, so it can be read without
        // parsing the style sheet.
        bar->setProperty("barColour", (over ? AppTheme::danger : AppTheme::primary).name());
        bar->setStyleSheet(
            QStringLiteral("QProgressBar { background: " QSS_BORDER
                           "; border: none; border-radius: 4px; }"
                           "QProgressBar::chunk { background: %1; border-radius: 4px; }")
                .arg((over ? AppTheme::danger : AppTheme::primary).name()));
        inner->addWidget(bar);
        QLabel* percent =
            plainLabel(usagePercentText(c.usedCredit, c.creditLimit),
                       QStringLiteral("font-size: 12px; color: %1;")
                           .arg(over ? AppTheme::danger.name() : QStringLiteral(QSS_TEXT_MUTED)),
                       creditCard);
        percent->setObjectName(QStringLiteral("creditUsagePercent"));
        inner->addWidget(percent);
    }
    column->addWidget(creditCard);
    column->addWidget(buildStatusCard(page));
    column->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

// creditStatusLook decides the tone, icon, status text and optional pending line from the held
// customer alone; the icon name is also kept as the statusIcon property.
QWidget* CustomerDetailScreen::buildStatusCard(QWidget* parent) {
    const CreditStatusLook look = creditStatusLook(m_customer);
    QWidget* box = card(parent, QStringLiteral("creditStatusCard"), look.tone);
    box->setProperty("statusIcon", look.icon);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    const QColor colour = AppTheme::toneColour(look.tone);
    row->addWidget(iconLabel(look.icon, colour, 32, box));
    auto* texts = new QVBoxLayout;
    QLabel* status = plainLabel(
        look.text,
        QStringLiteral("font-size: 16px; font-weight: 700; color: %1;").arg(colour.name()), box);
    status->setObjectName(QStringLiteral("creditStatusText"));
    texts->addWidget(status);
    if (!look.pendingLine.isEmpty()) {
        QLabel* line =
            plainLabel(look.pendingLine, QStringLiteral("color: " QSS_TEXT_SUBTLE ";"), box);
        line->setObjectName(QStringLiteral("creditStatusPending"));
        texts->addWidget(line);
    }
    row->addLayout(texts, 1);
    return box;
}

// The top band shows how many open sales there are and their total debt. Below it comes either an
// empty state or a card per sale, and at the bottom the pay footer when buildPayFooter returns
// one.
QWidget* CustomerDetailScreen::_buildSalesTab() {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("salesTab"));
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* band = new QWidget(tab);
    band->setObjectName(QStringLiteral("salesTabBand"));
    band->setAttribute(Qt::WA_StyledBackground);
    band->setStyleSheet(QStringLiteral("#salesTabBand { background: " QSS_DIVIDER "; }"));
    auto* figures = new QHBoxLayout(band);
    figures->setContentsMargins(16, 16, 16, 16);
    const auto figure = [band](const QString& value, const QString& label, const QString& colour,
                               const QString& name) {
        auto* box = new QVBoxLayout;
        QLabel* number = plainLabel(
            value, QStringLiteral("font-size: 24px; font-weight: 700; color: %1;").arg(colour),
            band);
        number->setObjectName(name);
        number->setAlignment(Qt::AlignCenter);
        box->addWidget(number);
        QLabel* text = plainLabel(label, QStringLiteral("color: " QSS_TEXT_SUBTLE ";"), band);
        text->setAlignment(Qt::AlignCenter);
        box->addWidget(text);
        return box;
    };
    figures->addLayout(figure(QString::number(m_pendingSales.size()), QStringLiteral("Vendas"),
                              QStringLiteral(QSS_TEXT), QStringLiteral("salesCount")),
                       1);
    figures->addLayout(
        figure(reaisText(totalDebt(m_pendingSales)), QStringLiteral("Total em Débito"),
               AppTheme::danger.name(), QStringLiteral("salesDebt")),
        1);
    column->addWidget(band);

    if (m_pendingSales.isEmpty()) {
        auto* empty = new QWidget(tab);
        empty->setObjectName(QStringLiteral("salesEmpty"));
        auto* emptyColumn = new QVBoxLayout(empty);
        emptyColumn->addStretch(1);
        // Waiting for a payment to be confirmed, no open sale means they could
        // not be read: the customer is not shown as owing nothing.
        const bool unread = awaitsPaymentCheck();
        emptyColumn->addWidget(
            unread ? iconLabel(QStringLiteral("warning"), AppTheme::warning, 64, empty)
                   : iconLabel(QStringLiteral("check_circle"), AppTheme::success, 64, empty),
            0, Qt::AlignHCenter);
        QLabel* none =
            plainLabel(unread ? kPaymentUnconfirmedTitle : QStringLiteral("Nenhuma venda pendente"),
                       QStringLiteral("font-size: 18px; color: " QSS_TEXT_HINT ";"), empty);
        none->setAlignment(Qt::AlignCenter);
        emptyColumn->addWidget(none);
        QLabel* fine = plainLabel(unread ? kPendingUnreadText : QStringLiteral("Cliente em dia!"),
                                  QStringLiteral("font-size: 14px; color: %1;")
                                      .arg((unread ? AppTheme::warning : AppTheme::success).name()),
                                  empty);
        fine->setObjectName(QStringLiteral("salesEmptyLine"));
        fine->setAlignment(Qt::AlignCenter);
        emptyColumn->addWidget(fine);
        emptyColumn->addStretch(1);
        column->addWidget(empty, 1);
        // While a payment check is pending, the footer is added even with no open sale, so the
        // verify button stays reachable.
        if (QWidget* footer = buildPayFooter(tab)) column->addWidget(footer);
        return tab;
    }

    auto* scroll = scrollColumn(tab);
    auto* list = new QWidget;
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(16, 16, 16, 16);
    listColumn->setSpacing(8);
    for (const PendingSale& sale : m_pendingSales) {
        QWidget* item = card(list, QStringLiteral("pendingSaleCard"));
        auto* row = new QHBoxLayout(item);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(12);
        // A sale less than one day overdue gets the warning colour and any later one gets danger.
        // Example: 0 days gives warning and 3 days gives danger.
        const QColor colour = sale.daysOverdue < 1 ? AppTheme::warning : AppTheme::danger;
        QLabel* badge = plainLabel(
            QStringLiteral("#") + QString::number(sale.id),
            QStringLiteral("background: %1; color: white; font-size: 12px; border-radius: 22px;")
                .arg(colour.name()),
            item);
        badge->setObjectName(QStringLiteral("pendingSaleBadge"));
        // A fixed 44 px square with a 22 px radius draws the badge as a circle.
        badge->setFixedSize(44, 44);
        badge->setAlignment(Qt::AlignCenter);
        row->addWidget(badge);
        auto* texts = new QVBoxLayout;
        texts->addWidget(plainLabel(sale.formattedRemainingAmount(),
                                    QStringLiteral("font-size: 16px; font-weight: 700;"), item));
        texts->addWidget(plainLabel(QStringLiteral("Data: ") + sale.formattedDate(),
                                    QStringLiteral("color: " QSS_TEXT_SUBTLE ";"), item));
        texts->addWidget(plainLabel(QStringLiteral("Método: ") + sale.formattedPaymentMethod(),
                                    QStringLiteral("color: " QSS_TEXT_SUBTLE ";"), item));
        row->addLayout(texts, 1);
        listColumn->addWidget(item);
    }
    listColumn->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    if (QWidget* footer = buildPayFooter(tab)) column->addWidget(footer);
    return tab;
}

// The pay button under the open sales; while a payment waits to be
// confirmed it reads the account instead, even with no open sale shown.
QWidget* CustomerDetailScreen::buildPayFooter(QWidget* parent) {
    // When nothing is owed and no check is pending, no footer is built and m_payButton stays null
    // after redraw.
    const bool awaiting = awaitsPaymentCheck();
    if (m_pendingSales.isEmpty() && !awaiting) return nullptr;
    auto* footer = new QWidget(parent);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 8, 16, 16);
    m_payButton = new QPushButton(footer);
    m_payButton->setObjectName(QStringLiteral("customerDetailPay"));
    m_payButton->setCursor(Qt::PointingHandCursor);
    m_payButton->setMinimumHeight(52);
    m_payButton->setIcon(AppIcons::icon(QStringLiteral("payment"), Qt::white, 22));
    setVariant(m_payButton, Variant::SolidButton, Tone::Info);
    // A payment in progress wins over a pending check. While it runs, the button is disabled and
    // has no connection; a pending check turns it into a reload; otherwise it opens the payment
    // sheet.
    if (m_desk->paying()) {
        m_payButton->setText(QStringLiteral("Processando..."));
        m_payButton->setEnabled(false);
    } else if (awaiting) {
        m_payButton->setText(kVerifyPaymentLabel);
        connect(m_payButton, &QPushButton::clicked, this,
                [this] { startDetached(_loadCustomerData(), kTag); });
    } else {
        m_payButton->setText(payButtonLabel(m_pendingSales));
        connect(m_payButton, &QPushButton::clicked, this,
                [this] { startDetached(_receivePaymentTotal(), kTag); });
    }
    footerRow->addWidget(m_payButton);
    return footer;
}

// The dialog starts from the current limit in cents, or 0 with no customer. A cancelled dialog or
// a negative value ends the task without any change.
QCoro::Task<> CustomerDetailScreen::_updateCreditLimit() {
    QPointer<CustomerDetailScreen> self(this);
    const qint64 current = m_customer ? m_customer->creditLimit.cents() : 0;
    const std::optional<double> limit = co_await showCreditLimitDialog(current, this);
    if (!self || !isStillShown(self)) co_return;
    if (!limit || *limit < 0) co_return;
    // The result starts as a not-signed-in failure. Without a user, the same error path as a
    // failed request reports it, and no request is sent.
    Outcome<void> changed = Outcome<void>::failure(
        AppException::notSignedIn(QStringLiteral("Usuário não autenticado")).describe());
    if (signedIn())
        changed =
            co_await attempt(m_service.updateCreditLimit(m_customerId, Money::fromDouble(*limit)));
    // The page may have gone while the request was awaited.
    if (!self || !isStillShown(self)) co_return;
    if (!changed.ok()) {
        showErrorMessage(
            this, QStringLiteral("Erro ao atualizar limite: ") + failureDetail(changed.reason()));
        co_return;
    }
    // The customers list behind this page shows the limit on the card and
    // in its figures: it reads them again when it is next shown.
    customer_changes::raise();
    // The credit account speaks in the standard green, not the brand one.
    showSnackBar(this, QStringLiteral("Limite de crédito atualizado com sucesso"),
                 AppTheme::success, 4000);
    // Reloads after the success message, so the credit card shows the limit as stored rather than
    // as typed.
    co_await _loadCustomerData();
}

QCoro::Task<> CustomerDetailScreen::_receivePaymentTotal() {
    // No payment is started while one is running or waiting to be confirmed, or when no open sale
    // is held.
    if (m_desk->paying() || awaitsPaymentCheck() || m_pendingSales.isEmpty()) co_return;
    QPointer<CustomerDetailScreen> self(this);
    const std::optional<DebtPaymentChoice> choice =
        co_await showDebtPaymentSheet(m_pendingSales, this);
    // A dismissed sheet gives no choice and nothing is paid.
    if (!self || !isStillShown(self) || !choice) co_return;
    co_await _processMultiplePayments(*choice);
}

QCoro::Task<> CustomerDetailScreen::_processMultiplePayments(DebtPaymentChoice choice) {
    // The checks repeat here because the desk's state can change while the sheet was open and
    // awaited.
    if (m_desk->paying() || awaitsPaymentCheck()) co_return;
    QPointer<CustomerDetailScreen> self(this);
    qDebug().noquote() << "🔍 DEBUG: Pagamento de" << choice.amount.formatDecimal() << "via"
                       << payment_method::code(choice.method) << "nas vendas"
                       << m_pendingSales.size();
    // Bound first: temporaries in a call inside co_await are not safe here.
    const QString name = m_customer ? m_customer->name : QString();
    using End = DebtPaymentDesk::End;
    // The desk sends the payment over the open sales held at this moment and reports how it ended.
    const End end = co_await m_desk->pay(m_service, name, m_pendingSales, choice);
    if (!self || !isStillShown(self)) co_return;
    switch (end) {
        case End::NotSent:
            co_return;
        // The desk sent nothing because an earlier payment is still open. The account is read
        // again without telling findings.
        case End::Held:
            qDebug().noquote() << "🔍 DEBUG: Pagamento anterior pendente; nada foi enviado";
            co_await loadAccount(false);
            co_return;
        // With the answer lost, the redraw shows the pending-check state before the reload lets
        // the desk judge the payment from the purchases read.
        case End::Unknown:
            qDebug().noquote() << "🔍 DEBUG: Pagamento sem resposta, confirmando";
            redraw();
            co_await _loadCustomerData();
            co_return;
        case End::Failed:
            // The redraw brings back the pay button the desk's paying state had disabled.
            redraw();
            co_return;
        case End::Recorded:
            break;
    }
    qDebug().noquote() << "🔍 DEBUG: Resultado do pagamento recebido";
    // The money is recorded: the debts shown are stale until the reload
    // below has read them again, so they cannot be paid a second time.
    m_pendingSales.clear();
    // The sales tab is rebuilt with no open sale, so no pay footer is offered until the reload
    // fills it.
    redraw();
    qDebug().noquote() << "🔍 DEBUG: Recarregando dados do cliente";
    co_await _loadCustomerData();
    if (!self || !isStillShown(self)) co_return;
    // Uses the history the reload just read, and only once the page is known to still be shown
    // after that await.
    m_desk->tellCopies(m_history);
}

// Pushes the form for the held customer and reloads only when the form closes with true. A
// cancelled form returns an invalid QVariant and nothing is read.
QCoro::Task<> CustomerDetailScreen::editCustomer() {
    QPointer<CustomerDetailScreen> self(this);
    Navigator* navigator = navigatorOf(this);
    if (!navigator || !m_customer) co_return;
    const QVariant saved = co_await navigator->push(new CustomerFormScreen(m_customer));
    if (!self || !isStillShown(self)) co_return;
    if (saved.isValid() && saved.toBool()) co_await _loadCustomerData();
}
