/*
 * Shows one customer in a side panel: a header, two tabs (details with credit figures and open
 * credit sales, and purchase history) and a footer to pay, edit or close. Every state change ends
 * in redraw, which rebuilds the header, tab row, info page and footer from the held customer,
 * credit, open sales and history. The body stack keeps the history list and busy indicator across
 * those rebuilds. loadAccount fills that state from one account read keyed by the customer id, and
 * a serial lets only the newest load apply what it read. Payments go through a DebtPaymentDesk,
 * whose outcome decides which reload follows.
 */
#include "screens/customers/customer_detail_sidebar.h"
#include "widgets/theme/app_theme.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "providers/auth_provider.h"
#include "providers/debt_payment_settlement.h"
#include "providers/provider_registry.h"
#include "screens/customers/credit_account_read.h"
#include "screens/customers/customer_history_list.h"
#include "screens/customers/customer_sidebar.h"
#include "screens/customers/debt_payment_desk.h"
#include "screens/customers/debt_payment_sheet.h"
#include "services/credit_account_rules.h"
#include "utils/attempt_reference.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/common/labels.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/scroll_column.h"
#include "widgets/common/side_panel.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"

using namespace credit_account;

namespace {

// Log tag passed to every detached task and to the account read of this panel.
const QString kTag = QStringLiteral("[CUSTOMER_SIDEBAR]");

// True when the AuthProvider has a user; loadAccount reads nothing otherwise.
bool signedIn() {
    return ProviderRegistry::instance().get<AuthProvider>()->user().has_value();
}

// A field counts as shown only when it is set and not empty, so both nullopt and an empty string
// give false.
bool present(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

// One half of the tab row, chosen by a click or by Enter/Space.
class TabHalf : public QWidget {
public:
    // The look is fixed at construction from `chosen`. The chosen half gets the info colour, bold
    // text and a 3 px bottom border keyed by its object name; the other half gets a transparent
    // border, so both keep the same height. A new TabHalf is made on every redraw, so a half never
    // restyles itself.
    TabHalf(const QString& name, const QString& icon, const QString& text, bool chosen,
            int badgeCount, std::function<void()> onChoose, QWidget* parent)
        : QWidget(parent), m_onChoose(std::move(onChoose)) {
        setObjectName(name);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(text);
        setAttribute(Qt::WA_StyledBackground);
        const QColor colour = chosen ? AppTheme::info : AppTheme::textMuted;
        setStyleSheet(
            QStringLiteral("#%1 { border-bottom: 3px solid %2; }")
                .arg(name, chosen ? AppTheme::info.name() : QStringLiteral("transparent")));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 12, 8, 9);
        row->setSpacing(6);
        row->addStretch(1);
        row->addWidget(iconLabel(icon, colour, 20, this));
        QLabel* label = plainLabel(
            text,
            QStringLiteral("color: %1; font-weight: %2;")
                .arg(colour.name(), chosen ? QStringLiteral("700") : QStringLiteral("400")),
            this);
        row->addWidget(label);
        // The count badge appears only above zero, so a customer with no history shows no number
        // on the tab.
        if (badgeCount > 0) {
            QLabel* badge =
                plainLabel(QString::number(badgeCount),
                           QStringLiteral("background: %1; color: white; font-size: 11px; "
                                          "font-weight: 700; border-radius: 9px; padding: 1px 6px;")
                               .arg(colour.name()),
                           this);
            badge->setObjectName(QStringLiteral("historyCountBadge"));
            row->addWidget(badge);
        }
        row->addStretch(1);
    }

protected:
    // A press that is dragged off the half and released outside it does not choose it.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            choose();
    }
    // Keys other than Return, Enter and Space go to the base handler, which passes them on to the
    // parent.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
            event->key() == Qt::Key_Space)
            choose();
        else
            QWidget::keyPressEvent(event);
    }

private:
    void choose() {
        // The row is rebuilt by the choice: run it once this event is over.
        auto onChoose = m_onChoose;
        // The callback is copied into the lambda so the queued call never reads this half's
        // member, since the redraw it triggers schedules this half for deletion.
        QMetaObject::invokeMethod(
            parentWidget(), [onChoose] { onChoose(); }, Qt::QueuedConnection);
    }
    std::function<void()> m_onChoose;
};

}  // namespace

// Opens the sidebar in a side panel over `area` and returns the route. The sidebar gets no close
// callback of its own: inside a route, _closeSidebar only closes the route, and `onClose` runs
// from the route's closed signal.
ModalRoute* openCustomerDetailPanel(QWidget* area, const Customer& customer,
                                    std::function<void()> onClose, std::function<void()> onEdit,
                                    std::function<void()> onChanged) {
    auto* panel = new CustomerDetailSidebar(customer, {}, std::move(onEdit), std::move(onChanged));
    SidePanelRoute* route =
        openSidePanel(panel,
                      customerPanelOptions(area, CustomerDetailSidebar::kWidth,
                                           QStringLiteral("customerDetailSidebarPanel")),
                      area);
    // The route is the connection's context, so the slot goes away with the route; a null onClose
    // is skipped.
    QObject::connect(route, &ModalRoute::closed, route, [onClose = std::move(onClose)] {
        if (onClose) onClose();
    });
    return route;
}

// Sets up the desk, layout and body stack, then shows the busy indicator and defers the first load
// to the event loop.
CustomerDetailSidebar::CustomerDetailSidebar(Customer customer, std::function<void()> onClose,
                                             std::function<void()> onEdit,
                                             std::function<void()> onChanged, QWidget* parent)
    : QWidget(parent),
      m_customerId(customer.id),
      m_onClose(std::move(onClose)),
      m_onEdit(std::move(onEdit)),
      m_onChanged(std::move(onChanged)),
      m_customer(std::move(customer)) {
    setObjectName(QStringLiteral("customerDetailSidebar"));
    setAttribute(Qt::WA_StyledBackground);
    QPointer<CustomerDetailSidebar> target(this);
    // The desk's reload callback holds a QPointer, so a reload asked for after the sidebar is gone
    // does nothing.
    m_desk = new DebtPaymentDesk(
        this, m_customerId,
        [target] {
            if (target) startDetached(target->_loadCustomerData(), kTag);
        },
        [this] { redraw(); }, {});
    setVariant(this, Variant::Surface);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Body stack pages: 0 is the info page (this blank placeholder, replaced on each redraw), 1 is
    // the history list and 2 is the busy indicator. Indices 0 and 1 match m_tab, so redraw can
    // select the tab page by its number.
    m_body = new QStackedWidget(this);
    m_body->setObjectName(QStringLiteral("customerDetailSidebarBody"));
    m_body->addWidget(new QWidget(m_body));
    m_historyList = new CustomerHistoryList(m_body);
    m_body->addWidget(m_historyList);
    auto* busy = new QWidget(m_body);
    auto* busyLayout = new QVBoxLayout(busy);
    busyLayout->addWidget(new CircularProgressIndicator(36, 4, QColor(), busy), 0, Qt::AlignCenter);
    m_body->addWidget(busy);
    // On this first call, the header, tab row, body and footer are all inserted for the first
    // time.
    redraw();
    // The first frame shows the busy indicator; the reads start after it.
    setLoading(true);
    // With `this` as context, the timer is dropped if the sidebar is destroyed before it fires.
    QTimer::singleShot(0, this, [this] { startDetached(_loadCustomerData(), kTag); });
}

CustomerDetailSidebar::~CustomerDetailSidebar() = default;

// Choosing the tab already shown does nothing, so a repeated click costs no rebuild.
void CustomerDetailSidebar::chooseTab(int tab) {
    if (tab == m_tab) return;
    m_tab = tab;
    redraw();
}

// Every change of the flag rebuilds, because the footer's pay button and the visible body page
// both depend on it.
void CustomerDetailSidebar::setLoading(bool loading) {
    m_loading = loading;
    redraw();
}

// Rebuilds everything that depends on held state. The old header, tab row, info page and footer
// are removed and deleted later, not at once, because redraw can run while a click handler of one
// of their children, such as the footer's check button starting a load, is still on the stack.
void CustomerDetailSidebar::redraw() {
    const auto replace = [this](QWidget*& slot, QWidget* fresh, int position, int stretch) {
        if (slot) {
            m_layout->removeWidget(slot);
            slot->deleteLater();
        }
        slot = fresh;
        m_layout->insertWidget(position, fresh, stretch);
    };
    replace(m_header, buildHeader(), 0, 0);
    replace(m_tabRow, buildTabRow(), 1, 0);
    // The body goes in only once, at slot 2, before the footer takes slot 3; later calls leave it
    // in place and swap widgets around it.
    if (m_layout->indexOf(m_body) < 0) m_layout->insertWidget(2, m_body, 1);
    // Only the info page is rebuilt; the history list and busy indicator persist and just receive
    // new data.
    QWidget* oldInfo = m_body->widget(0);
    m_body->removeWidget(oldInfo);
    oldInfo->deleteLater();
    m_body->insertWidget(0, _buildInfoTab());
    m_historyList->setSales(m_history);
    // While loading, the busy page (2) shows whichever tab is chosen; otherwise m_tab 0 or 1
    // selects info or history.
    m_body->setCurrentIndex(m_loading ? 2 : m_tab);
    replace(m_footer, _buildFooter(), 3, 0);
}

// The header's tone and the owing badge follow pendingDebt: warning when it is positive, success
// otherwise.
QWidget* CustomerDetailSidebar::buildHeader() {
    const bool owing = m_customer.pendingDebt.isPositive();
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("customerDetailHeader"));
    header->setProperty("owing", owing);
    header->setAttribute(Qt::WA_StyledBackground);
    setVariant(header, Variant::Banner, owing ? Tone::Warning : Tone::Success);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 20, 12, 20);
    row->setSpacing(14);
    // The initial is the name's first character in upper case; an empty name shows "C".
    const QString initial =
        m_customer.name.isEmpty() ? QStringLiteral("C") : m_customer.name.left(1).toUpper();
    QLabel* letter =
        plainLabel(initial,
                   QStringLiteral("background: rgba(255,255,255,60); color: white; "
                                  "font-size: 28px; font-weight: 700; border-radius: 12px;"),
                   header);
    letter->setObjectName(QStringLiteral("customerDetailInitial"));
    letter->setFixedSize(60, 60);
    letter->setAlignment(Qt::AlignCenter);
    row->addWidget(letter, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    QLabel* name =
        plainLabel(m_customer.name,
                   QStringLiteral("color: white; font-size: 20px; font-weight: 700;"), header);
    name->setObjectName(QStringLiteral("customerDetailName"));
    name->setWordWrap(true);
    // Long names wrap, but the label is clipped to two lines plus 4 px.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 4);
    column->addWidget(name);
    if (owing) {
        QLabel* badge = plainLabel(
            QStringLiteral("COM PENDÊNCIAS"),
            QStringLiteral("background: rgba(255,255,255,60); color: white; font-size: 11px; "
                           "font-weight: 700; border-radius: 8px; padding: 2px 8px;"),
            header);
        badge->setObjectName(QStringLiteral("customerDetailOwing"));
        column->addWidget(badge, 0, Qt::AlignLeft);
    }
    row->addLayout(column, 1);
    auto* close = new QPushButton(header);
    close->setObjectName(QStringLiteral("customerDetailClose"));
    close->setToolTip(QStringLiteral("Fechar"));
    close->setAccessibleName(QStringLiteral("Fechar"));
    close->setCursor(Qt::PointingHandCursor);
    close->setIcon(AppIcons::icon(QStringLiteral("close"), Qt::white, 24));
    close->setFixedSize(40, 40);
    setVariant(close, Variant::OnPrimaryIconButton);
    connect(close, &QPushButton::clicked, this, [this] { _closeSidebar(); });
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}

QWidget* CustomerDetailSidebar::buildTabRow() {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("customerDetailTabRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The tab callbacks run queued, so each checks that the sidebar still exists before choosing.
    QPointer<CustomerDetailSidebar> self(this);
    auto* info = new TabHalf(
        QStringLiteral("customerDetailInfoTab"), QStringLiteral("info"),
        QStringLiteral("Informações"), m_tab == 0, 0,
        [self] {
            if (self) self->chooseTab(0);
        },
        row);
    // The history half's badge shows the number of purchases currently held.
    auto* history = new TabHalf(
        QStringLiteral("customerDetailHistoryTab"), QStringLiteral("history"),
        QStringLiteral("Histórico"), m_tab == 1, int(m_history.size()),
        [self] {
            if (self) self->chooseTab(1);
        },
        row);
    layout->addWidget(info, 1);
    layout->addWidget(history, 1);
    setVariant(row, Variant::TopBar);
    return row;
}

// Section heading: an icon in an info-toned box, followed by the title.
QWidget* CustomerDetailSidebar::_buildSection(const QString& icon, const QString& title,
                                              QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(10);
    QLabel* box = iconLabel(icon, AppTheme::info, 20, block);
    box->setFixedSize(34, 34);
    box->setAlignment(Qt::AlignCenter);
    setVariant(box, Variant::PlainBox, Tone::Info);
    row->addWidget(box);
    QLabel* text = plainLabel(title, Variant::SectionTitle, block);
    text->setObjectName(QStringLiteral("sectionTitle"));
    row->addWidget(text, 1);
    return block;
}

// One labelled value with an icon. The label and value are also stored as dynamic properties on
// the row, so they can be read back from the widget without walking its labels.
QWidget* CustomerDetailSidebar::_buildInfoRow(const QString& icon, const QString& label,
                                              const QString& value, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("infoRow"));
    row->setProperty("infoLabel", label);
    row->setProperty("infoValue", value);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);
    layout->addWidget(iconLabel(icon, AppTheme::textMuted, 20, row), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(plainLabel(label, Variant::Note, row));
    QLabel* text = plainLabel(value, QStringLiteral("font-size: 14px; color: " QSS_TEXT ";"), row);
    text->setWordWrap(true);
    texts->addWidget(text);
    layout->addLayout(texts, 1);
    return row;
}

// Wraps the rows in a neutral panel, reparenting each one into it. An empty list shows "Nenhuma
// informação disponível" instead, so a section never shows a blank card.
QWidget* CustomerDetailSidebar::_buildInfoCard(const QList<QWidget*>& rows, const QString& name,
                                               QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    setVariant(box, Variant::Panel, Tone::Neutral);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(14, 10, 14, 10);
    for (QWidget* row : rows) {
        row->setParent(box);
        column->addWidget(row);
    }
    if (rows.isEmpty()) {
        QLabel* none = plainLabel(QStringLiteral("Nenhuma informação disponível"),
                                  QStringLiteral("color: " QSS_TEXT_HINT ";"), box);
        none->setObjectName(QStringLiteral("infoNone"));
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
    }
    return box;
}

// Card for one open credit sale: its number, overdue text, remaining amount and date, plus the
// payment method and notes when they exist.
QWidget* CustomerDetailSidebar::_buildPendingSaleCard(const PendingSale& sale, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("pendingSaleCard"));
    setVariant(box, Variant::Panel, Tone::Warning);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(plainLabel(QStringLiteral("Venda #") + QString::number(sale.id),
                               QStringLiteral("font-size: 14px; font-weight: 700;"), box));
    // An empty string from overdueText means no overdue line.
    const QString overdue = overdueText(sale.daysOverdue);
    if (!overdue.isEmpty()) {
        QLabel* late = plainLabel(
            overdue, QStringLiteral("font-size: 11px; color: %1;").arg(AppTheme::danger.name()),
            box);
        late->setObjectName(QStringLiteral("pendingSaleOverdue"));
        left->addWidget(late);
    }
    top->addLayout(left, 1);
    top->addWidget(plainLabel(sale.formattedRemainingAmount(),
                              QStringLiteral("font-size: 16px; font-weight: 700; color: %1;")
                                  .arg(AppTheme::warning.name()),
                              box),
                   0, Qt::AlignTop);
    column->addLayout(top);
    auto* when = new QHBoxLayout;
    when->setSpacing(6);
    when->addWidget(iconLabel(QStringLiteral("calendar_today"), AppTheme::textMuted, 16, box));
    when->addWidget(plainLabel(
        sale.formattedDate(), QStringLiteral("font-size: 12px; color: " QSS_TEXT_SUBTLE ";"), box));
    if (sale.paymentMethod) {
        when->addSpacing(12);
        when->addWidget(iconLabel(QStringLiteral("payment"), AppTheme::textMuted, 16, box));
        when->addWidget(plainLabel(sale.formattedPaymentMethod(),
                                   QStringLiteral("font-size: 12px; color: " QSS_TEXT_SUBTLE ";"),
                                   box));
    }
    when->addStretch(1);
    column->addLayout(when);
    // The attempt reference is stripped from the notes before display; notes that are absent, or
    // blank after stripping, add no row.
    const QString notes = attempt_reference::withoutReference(sale.notes.value_or(QString()));
    if (!notes.trimmed().isEmpty()) {
        auto* noteRow = new QHBoxLayout;
        noteRow->setSpacing(6);
        noteRow->addWidget(iconLabel(QStringLiteral("note"), AppTheme::textMuted, 16, box), 0,
                           Qt::AlignTop);
        QLabel* note =
            plainLabel(notes, QStringLiteral("font-size: 12px; color: " QSS_TEXT_SUBTLE ";"), box);
        note->setObjectName(QStringLiteral("pendingSaleNotes"));
        note->setWordWrap(true);
        // Notes wrap, but the label is clipped to two lines.
        note->setMaximumHeight(note->fontMetrics().lineSpacing() * 2 + 2);
        noteRow->addWidget(note, 1);
        column->addLayout(noteRow);
    }
    return box;
}

// Builds the "Informações" page from m_customer, m_credit and m_pendingSales. The scroll column is
// created without a parent; redraw's insertion into the body stack gives it one.
QWidget* CustomerDetailSidebar::_buildInfoTab() {
    auto* scroll = scrollColumn(nullptr, QStringLiteral("customerDetailInfo"));
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("customerDetailInfoPage"));
    page->setAttribute(Qt::WA_StyledBackground);
    setVariant(page, Variant::Surface);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(10);
    const Customer& c = m_customer;

    column->addWidget(
        _buildSection(QStringLiteral("person"), QStringLiteral("Informações Básicas"), page));
    // Only fields with content get a row; when none have content, the card falls back to its empty
    // text.
    QList<QWidget*> basic;
    if (present(c.document))
        basic << _buildInfoRow(QStringLiteral("badge"), QStringLiteral("Documento"),
                               c.formattedDocument(), page);
    if (present(c.phone))
        basic << _buildInfoRow(QStringLiteral("phone"), QStringLiteral("Telefone"),
                               c.formattedPhone(), page);
    if (present(c.email))
        basic << _buildInfoRow(QStringLiteral("email"), QStringLiteral("Email"), *c.email, page);
    if (c.birthDate)
        basic << _buildInfoRow(QStringLiteral("cake"), QStringLiteral("Data Nascimento"),
                               c.birthDate->formatDate(), page);
    column->addWidget(_buildInfoCard(basic, QStringLiteral("basicInfoCard"), page));

    // The address section appears whenever address or city is set, even to empty strings; in that
    // case the card may show its empty text.
    if (c.address || c.city) {
        column->addWidget(
            _buildSection(QStringLiteral("location_on"), QStringLiteral("Endereço"), page));
        QList<QWidget*> address;
        if (present(c.address))
            address << _buildInfoRow(QStringLiteral("home"), QStringLiteral("Logradouro"),
                                     *c.address, page);
        if (present(c.city)) {
            // The state is appended to the city, so city "Recife" with state "PE" gives "Recife -
            // PE". A state without a city is not shown.
            QString city = *c.city;
            if (c.state) city += QStringLiteral(" - ") + *c.state;
            address << _buildInfoRow(QStringLiteral("location_city"), QStringLiteral("Cidade"),
                                     city, page);
        }
        if (present(c.zipCode))
            address << _buildInfoRow(QStringLiteral("pin_drop"), QStringLiteral("CEP"), *c.zipCode,
                                     page);
        column->addWidget(_buildInfoCard(address, QStringLiteral("addressCard"), page));
    }

    column->addWidget(
        _buildSection(QStringLiteral("credit_card"), QStringLiteral("Crédito"), page));
    auto* credit = new QWidget(page);
    credit->setObjectName(QStringLiteral("creditInfoCard"));
    setVariant(credit, Variant::Panel, Tone::Success);
    auto* creditColumn = new QVBoxLayout(credit);
    creditColumn->setContentsMargins(14, 12, 14, 12);
    // Adds one label/value line to the credit card and gives the value label `name` as its object
    // name.
    const auto figure = [credit](const QString& label, const QString& value, const QString& style,
                                 const QString& name) {
        auto* row = new QHBoxLayout;
        row->addWidget(plainLabel(label, QStringLiteral("color: " QSS_TEXT_SECONDARY ";"), credit));
        row->addStretch(1);
        QLabel* text = plainLabel(value, style, credit);
        text->setObjectName(name);
        row->addWidget(text);
        return row;
    };
    // The limit comes from the customer and is always shown; used and available appear only once a
    // credit read has succeeded.
    creditColumn->addLayout(figure(QStringLiteral("Limite Total"), c.formattedCreditLimit(),
                                   QStringLiteral("font-size: 20px; font-weight: 700; color: %1;")
                                       .arg(AppTheme::success.name()),
                                   QStringLiteral("sidebarLimit")));
    if (m_credit) {
        creditColumn->addWidget(divider(credit, AppTheme::primaryOutline));
        creditColumn->addLayout(
            figure(QStringLiteral("Usado"), m_credit->formattedUsedCredit(),
                   QStringLiteral("font-weight: 700; color: %1;").arg(AppTheme::warning.name()),
                   QStringLiteral("sidebarUsed")));
        creditColumn->addLayout(
            figure(QStringLiteral("Disponível"), m_credit->formattedAvailableCredit(),
                   QStringLiteral("font-weight: 700; color: %1;").arg(AppTheme::success.name()),
                   QStringLiteral("sidebarAvailable")));
    }
    column->addWidget(credit);

    // The heading carries the count, so three open sales give "Vendas Pendentes (3)".
    if (!m_pendingSales.isEmpty()) {
        column->addWidget(_buildSection(
            QStringLiteral("pending_actions"),
            QStringLiteral("Vendas Pendentes (%1)").arg(m_pendingSales.size()), page));
        for (const PendingSale& sale : m_pendingSales)
            column->addWidget(_buildPendingSaleCard(sale, page));
    }
    column->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

// Footer: a pay button in one of three states, then the Fechar and Editar buttons.
QWidget* CustomerDetailSidebar::_buildFooter() {
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("customerDetailFooter"));
    footer->setAttribute(Qt::WA_StyledBackground);
    setVariant(footer, Variant::Footer);
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(10);
    // While a payment waits to be confirmed the button reads the account,
    // even when the open sales could not be read.
    const bool awaiting = awaitsPaymentCheck();
    // With no open sales and no payment awaiting a check, no pay button is shown.
    if (!m_pendingSales.isEmpty() || awaiting) {
        auto* pay = new QPushButton(footer);
        pay->setObjectName(QStringLiteral("customerDetailPay"));
        pay->setCursor(Qt::PointingHandCursor);
        pay->setMinimumHeight(48);
        pay->setIcon(AppIcons::icon(QStringLiteral("payment"), Qt::white, 20));
        // A payment in flight takes precedence over the other states: the button is disabled, so
        // no second payment can start.
        if (m_desk->paying()) {
            pay->setText(QStringLiteral("Processando..."));
            pay->setEnabled(false);
        } else if (awaiting) {
            pay->setText(kVerifyPaymentLabel);
            // The check button is disabled during a load, because that load already performs the
            // check.
            pay->setEnabled(!m_loading);
            connect(pay, &QPushButton::clicked, this,
                    [this] { startDetached(_loadCustomerData(), kTag); });
        } else {
            // Otherwise the button opens the payment sheet for the open sales.
            pay->setText(payButtonLabel(m_pendingSales));
            connect(pay, &QPushButton::clicked, this,
                    [this] { startDetached(_receivePaymentTotal(), kTag); });
        }
        setVariant(pay, Variant::SolidButton, Tone::Success);
        column->addWidget(pay);
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    QPushButton* close = createDialogButton(QStringLiteral("Fechar"), DialogButtonStyle::Outlined,
                                            AppTheme::textMuted, footer);
    close->setObjectName(QStringLiteral("customerDetailFooterClose"));
    connect(close, &QPushButton::clicked, this, [this] { _closeSidebar(); });
    QPushButton* edit = createDialogButton(QStringLiteral("Editar"), DialogButtonStyle::Filled,
                                           AppTheme::info, footer);
    edit->setObjectName(QStringLiteral("customerDetailEdit"));
    edit->setIcon(AppIcons::icon(QStringLiteral("edit"), Qt::white, 18));
    // Editar is disabled when the host supplied no edit callback.
    edit->setEnabled(bool(m_onEdit));
    connect(edit, &QPushButton::clicked, this, [this] {
        if (m_onEdit) m_onEdit();
    });
    row->addWidget(close, 1);
    row->addWidget(edit, 1);
    column->addLayout(row);
    return footer;
}

// m_closing turns a second close click, from the header or the footer, into a no-op, so the host
// is told at most once.
void CustomerDetailSidebar::_closeSidebar() {
    if (m_closing) return;
    m_closing = true;
    // Inside its panel the route plays the slide-out and tells the host
    // once it has ended; on its own the panel tells the host at once.
    if (ModalRoute* route = ModalRoute::enclosing(this)) {
        route->close();
        return;
    }
    if (m_onClose) m_onClose();
}

// The desk holds the payment state, so it answers both this and isPaying.
bool CustomerDetailSidebar::awaitsPaymentCheck() const {
    return m_desk->awaitsCheck();
}

bool CustomerDetailSidebar::isPaying() const {
    return m_desk->paying();
}

QCoro::Task<> CustomerDetailSidebar::_loadCustomerData() {
    co_await loadAccount(true);
}

// Reads customer, credit, open sales and history in one go. Each part that came back ok is
// applied; a part that failed keeps its previous value, except open sales after a recorded
// payment.
QCoro::Task<> CustomerDetailSidebar::loadAccount(bool tell) {
    QPointer<CustomerDetailSidebar> self(this);
    // Example: load A takes serial 1, then load B takes serial 2 before A's read returns. A then
    // finds 1 != 2 and drops its data, so only B's data and B's setLoading(false) apply.
    const quint64 serial = ++m_loadSerial;
    setLoading(true);
    // Without a signed-in user nothing can be read: the indicator stays.
    if (!signedIn()) co_return;
    CreditAccountRead read =
        co_await readCreditAccount(m_service, m_customerId, kTag, QPointer<QObject>(this));
    // The sidebar may have been destroyed while the read was awaited.
    if (!self) co_return;
    // A newer load is under way (or done): what this one read is older.
    if (serial != m_loadSerial) co_return;
    if (read.customer.ok()) m_customer = read.customer.value();
    if (read.credit.ok()) m_credit = read.credit.value();
    // After a recorded payment m_pendingStale is set, so a failed read of open sales clears the
    // list rather than keep sales that may already be paid. A later successful read ends the stale
    // state.
    if (read.pendingSales.ok()) {
        m_pendingSales = read.pendingSales.value();
        m_pendingStale = false;
    } else if (m_pendingStale) {
        m_pendingSales.clear();
    }
    // History is replaced only when the read was ok and the reply reports success.
    if (read.history.ok() && read.history.value().success)
        m_history = read.history.value().salesHistory;
    // Payments of this customer whose answer was lost, here or at another
    // panel or till, are judged by their records in the purchases just read.
    const QList<debt_payment::Finding> findings = m_desk->judge(historyRecords(read));
    // Loading ends before findings are told and before the host hears of a change.
    setLoading(false);
    // With `tell` false, as after a held payment, findings are judged but not shown.
    if (tell) m_desk->tell(findings);
    // The host is told of a change only when a finding shows that a payment landed.
    if (DebtPaymentDesk::landed(findings) && m_onChanged) m_onChanged();
}

// Opens the payment sheet only when no payment is in flight, none awaits a check and open sales
// exist. A dismissed sheet returns no choice and ends here.
QCoro::Task<> CustomerDetailSidebar::_receivePaymentTotal() {
    if (m_desk->paying() || awaitsPaymentCheck() || m_pendingSales.isEmpty()) co_return;
    QPointer<CustomerDetailSidebar> self(this);
    const std::optional<DebtPaymentChoice> choice =
        co_await showDebtPaymentSheet(m_pendingSales, this);
    if (!self || !choice) co_return;
    co_await _processMultiplePayments(*choice);
}

// Sends the chosen payment through the desk and reacts to how it ended. The guards are repeated
// because this can be called without going through the sheet.
QCoro::Task<> CustomerDetailSidebar::_processMultiplePayments(DebtPaymentChoice choice) {
    if (m_desk->paying() || awaitsPaymentCheck()) co_return;
    QPointer<CustomerDetailSidebar> self(this);
    // Bound first: temporaries in a call inside co_await are not safe here.
    const QString name = m_customer.name;
    using End = DebtPaymentDesk::End;
    const End end = co_await m_desk->pay(m_service, name, m_pendingSales, choice);
    if (!self) co_return;
    // NotSent changes nothing. Held reloads without showing findings. Unknown redraws so the
    // footer reflects the desk's new state, then reloads and shows what the history reveals.
    // Failed only redraws.
    switch (end) {
        case End::NotSent:
            co_return;
        case End::Held:
            co_await loadAccount(false);
            co_return;
        case End::Unknown:
            redraw();
            co_await _loadCustomerData();
            co_return;
        case End::Failed:
            redraw();
            co_return;
        case End::Recorded:
            break;
    }
    // The money is recorded: the sales held are stale until read again.
    m_pendingStale = true;
    // The list is cleared at once so the paid sales leave the page before the reload, and the host
    // hears of the change before the reload as well.
    m_pendingSales.clear();
    redraw();
    if (m_onChanged) m_onChanged();
    co_await _loadCustomerData();
    if (!self) co_return;
    // Runs on the history the reload just read, after checking that the sidebar survived the
    // reload.
    m_desk->tellCopies(m_history);
}
