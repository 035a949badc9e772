/*
 * Shows the page that takes a sale's payment through Mercado Pago, either as a PIX with a QR code
 * and a copyable code or as a Checkout link. A PixPaymentSession holds the PIX for the page's
 * whole life and is shared with the static open(). The page itself keeps only the chosen method, a
 * loading flag and its current main button, and _rebuild redraws the whole dynamic column whenever
 * these change. The pay button runs _processPayment; the check button reads the status in place;
 * changing method or cancelling goes through _forgetPix. open() pushes the page and, once it is
 * gone, reads any PIX left one last time.
 */
#include "screens/payments/mercado_pago_payment_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "screens/common/page_context.h"
#include "screens/payments/qr_code_view.h"
#include "services/mercado_pago_service.h"
#include "services/pix_payment_session.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/card.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/elided_text.h"
#include "widgets/common/labels.h"
#include "widgets/common/loading_widget.h"
#include "widgets/common/navigator.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

namespace {

// Room left under the page's last buttons for a message at the window's
// bottom edge (two lines high): on a short window, scrolled to its end, the
// answer of "Verificar Pagamento" shows below the buttons, not over them.
constexpr int kMessageRoom = 72;

// Builds the tall filled button used for "Gerar PIX", "Ir para Pagamento" and "Verificar
// Pagamento". The icon, when given, is drawn white to sit on the filled background; an empty icon
// name leaves a text-only button.
QPushButton* filledButton(const QString& text, const QString& icon, const QString& name,
                          QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(48);
    if (!icon.isEmpty()) b->setIcon(AppIcons::icon(icon, Qt::white));
    setVariant(b, Variant::ActionButton);
    return b;
}

// A method card that chooses its method on a click anywhere on it.
class MethodCard : public QFrame {
public:
    std::function<void()> onChosen;
    using QFrame::QFrame;

protected:
    // Chooses on the release, not the press, of the left button anywhere inside the card. The
    // release is not passed on to QFrame.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && onChosen) onChosen();
    }
    // Space and Return choose the card while it has focus (every card is built with strong focus).
    // Other keys, or these keys with no callback set, go to QFrame as usual.
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && onChosen)
            onChosen();
        else
            QFrame::keyPressEvent(event);
    }
};

// A PIX the provider will not take any more, in the seller's words (the
// provider's status is an English code), with the way on.
QString notApprovedText(const QString& status) {
    // Any status not listed keeps this generic wording. For example, "refunded" gives "Pagamento
    // estornado", followed by the instruction to cancel and generate a new PIX.
    QString what = QStringLiteral("Pagamento não aprovado");
    if (status == QLatin1String("rejected"))
        what = QStringLiteral("Pagamento recusado");
    else if (status == QLatin1String("cancelled"))
        what = QStringLiteral("Pagamento cancelado");
    else if (status == QLatin1String("refunded"))
        what = QStringLiteral("Pagamento estornado");
    else if (status == QLatin1String("charged_back"))
        what = QStringLiteral("Pagamento contestado");
    return what + QStringLiteral(". Para receber, pressione \"Cancelar\" e gere um novo PIX.");
}

}  // namespace

// The payer e-mail sent with a PIX when the request carries none.
const QString MercadoPagoPaymentScreen::kUnidentifiedPayer =
    QStringLiteral("consumidor@quorvel.com.br");

// A null service is replaced by a new one, so m_service is never null afterwards. The session is
// built on that service and given the request's earlier PIX. The scrolling body is then set up and
// filled once by _rebuild.
MercadoPagoPaymentScreen::MercadoPagoPaymentScreen(ProviderRequest request,
                                                   std::shared_ptr<MercadoPagoService> service,
                                                   QWidget* parent)
    : QWidget(parent),
      m_request(std::move(request)),
      m_service(service ? std::move(service) : std::make_shared<MercadoPagoService>()) {
    setObjectName(QStringLiteral("mercadoPagoPaymentScreen"));
    setWindowTitle(QStringLiteral("Pagamento"));
    // Without an e-mail the provider is given a placeholder; an empty one goes as it is.
    const QString payer = m_request.email ? *m_request.email : kUnidentifiedPayer;
    m_session = std::make_shared<PixPaymentSession>(*m_service, m_request.description, payer,
                                                    m_request.externalReference, m_request.amount);
    m_session->setEarlier(m_request.earlierPix);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("paymentBody"));
    setVariant(body, Variant::Muted);
    m_column = new QVBoxLayout(body);
    // The bottom margin adds kMessageRoom to the usual 24. For example, 24 + 72 = 96 pixels lie
    // under the last button when the page is scrolled to its end.
    m_column->setContentsMargins(24, 20, 24, 24 + kMessageRoom);
    m_column->setSpacing(16);
    scroll->setWidget(body);
    outer->addWidget(scroll);
    _rebuild();
}

MercadoPagoPaymentScreen::~MercadoPagoPaymentScreen() = default;

// Focus given to the page itself passes on to the main button when that button is visible, so the
// keyboard lands on the action in hand. While the page is busy there may be no main button, and
// the page keeps the focus.
void MercadoPagoPaymentScreen::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (m_mainButton && m_mainButton->isVisibleTo(this))
        m_mainButton->setFocus(Qt::OtherFocusReason);
}

// Throws away and rebuilds the whole dynamic column. The old column is hidden at once but deleted
// only later, because this is called from click handlers of buttons that live inside it.
void MercadoPagoPaymentScreen::_rebuild() {
    // The rebuilt page takes the focus where it was: the same control, else
    // the main button (the page itself while it is busy).
    QWidget* focused = QApplication::focusWidget();
    // Focus counts as being here only when it sits on the page or one of its descendants. Focus
    // elsewhere in the window is left alone by the early return below.
    const bool focusHere = focused && (focused == this || isAncestorOf(focused));
    // Only the object name is kept, because the focused widget is about to be deleted. When the
    // page itself holds the focus, the name is empty and the focus falls to the main button.
    const QString focusedName = focusHere && focused != this ? focused->objectName() : QString();
    // Cleared first so that only a builder that creates a main button (_buildPixContent or
    // _buildPayButton) sets it again. With neither built, it stays null.
    m_mainButton = nullptr;
    if (m_dynamic) {
        m_dynamic->hide();
        m_dynamic->deleteLater();
    }
    // The new column is parented to the scroll body, which is the widget that owns m_column.
    m_dynamic = new QWidget(m_column->parentWidget());
    auto* layout = new QVBoxLayout(m_dynamic);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // Keep the width of a readable column on wide windows.
    m_dynamic->setMaximumWidth(720);
    layout->addWidget(_buildPaymentInfo());
    layout->addWidget(_buildPaymentMethodSelector());
    // While loading, a spinner takes the place of the method content and no pay button is added,
    // so a second press cannot start another request.
    if (m_loading) {
        auto* busy = new LoadingWidget(m_dynamic);
        busy->setObjectName(QStringLiteral("paymentLoading"));
        layout->addWidget(busy, 0, Qt::AlignHCenter);
    } else {
        layout->addWidget(_buildPaymentMethodContent());
    }
    // A PIX made without a code cannot be paid: the button stays to make another.
    if (!m_loading && m_session->pixCode().isEmpty()) layout->addWidget(_buildPayButton());
    layout->addStretch();
    m_column->addWidget(m_dynamic, 0, Qt::AlignHCenter);
    // The minimum width is the page width less its 48 pixels of side margins, kept between 320 and
    // 720. For example, a 600-pixel page gives 552, a 300-pixel page 320, and a 1000-pixel page
    // 720.
    m_dynamic->setMinimumWidth(std::min(720, std::max(320, width() - 48)));
    if (!focusHere) return;
    // findChild searches recursively, so a control rebuilt under the same object name (for example
    // methodPixRadio) gets the focus back. A nameless or unfocusable control passes the focus to
    // the main button, or else to the page.
    QWidget* same = focusedName.isEmpty() ? nullptr : m_dynamic->findChild<QWidget*>(focusedName);
    if (same && same->focusPolicy() != Qt::NoFocus)
        same->setFocus(Qt::OtherFocusReason);
    else if (m_mainButton)
        m_mainButton->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

// The summary card: a title, a divider, the word-wrapped description, then the amount in large
// primary-coloured type, prefixed with "R$ " and formatted by the amount's formatDecimal.
QWidget* MercadoPagoPaymentScreen::_buildPaymentInfo() {
    QFrame* info = card(m_dynamic, QStringLiteral("paymentInfo"), 14, AppTheme::border);
    auto* layout = new QVBoxLayout(info);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addWidget(plainLabel(QStringLiteral("Resumo do Pagamento"), Variant::Title, info));
    layout->addWidget(divider(info, AppTheme::border));
    auto* description = plainLabel(m_request.description, Variant::Body, info);
    description->setObjectName(QStringLiteral("paymentDescription"));
    description->setWordWrap(true);
    layout->addWidget(description);
    auto* amount = plainLabel(QStringLiteral("R$ ") + m_request.amount.formatDecimal(),
                              QStringLiteral("font-size: 30px; font-weight: 800; color: %1;")
                                  .arg(AppTheme::primary.name()),
                              info);
    amount->setObjectName(QStringLiteral("paymentAmount"));
    layout->addWidget(amount);
    return info;
}

// Places the two method cards side by side. Both are built fresh on every rebuild, and each one's
// look follows m_method.
QWidget* MercadoPagoPaymentScreen::_buildPaymentMethodSelector() {
    auto* box = new QWidget(m_dynamic);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        plainLabel(QStringLiteral("Escolha a forma de pagamento"), Variant::SectionTitle, box));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(_buildMethodOption(MercadoPagoMode::pix, QStringLiteral("pix"),
                                      QStringLiteral("PIX"),
                                      QStringLiteral("Pagamento instantâneo")));
    row->addWidget(_buildMethodOption(MercadoPagoMode::checkoutPro, QStringLiteral("payment"),
                                      QStringLiteral("Checkout Mercado Pago"),
                                      QStringLiteral("Cartão, boleto e mais opções")));
    layout->addLayout(row);
    return box;
}

// The chosen card gets a primary border, a drop shadow, a checked radio, a primary icon and a bold
// title. The other card gets a plain border that thickens on keyboard focus. The "#name" selectors
// keep these rules from reaching the card's child labels.
QFrame* MercadoPagoPaymentScreen::_buildMethodOption(MercadoPagoMode method, const QString& icon,
                                                     const QString& title,
                                                     const QString& subtitle) {
    const bool chosen = m_method == method;
    auto* option = new MethodCard(m_dynamic);
    const QString name = method == MercadoPagoMode::pix ? QStringLiteral("methodPix")
                                                        : QStringLiteral("methodCheckout");
    option->setObjectName(name);
    option->setCursor(Qt::PointingHandCursor);
    option->setFocusPolicy(Qt::StrongFocus);
    option->setStyleSheet(
        chosen ? QStringLiteral("#%1 { background: " QSS_PRIMARY_SELECTED
                                "; border: 2px solid %2; border-radius: 14px; }")
                     .arg(name, AppTheme::primary.name())
               : QStringLiteral("#%1 { background: white; border: 1px solid " QSS_BORDER
                                "; border-radius: 14px; }"
                                "#%1:focus { border: 2px solid " QSS_TEXT_MUTED "; }")
                     .arg(name));
    if (chosen) {
        auto* shadow = new QGraphicsDropShadowEffect(option);
        shadow->setBlurRadius(12);
        shadow->setOffset(0, 2);
        shadow->setColor(QColor(0, 0, 0, 40));
        option->setGraphicsEffect(shadow);
    }
    auto* layout = new QHBoxLayout(option);
    layout->setContentsMargins(14, 12, 14, 12);
    auto* radio = new QRadioButton(option);
    radio->setObjectName(name + QStringLiteral("Radio"));
    radio->setChecked(chosen);
    layout->addWidget(radio);
    layout->addWidget(
        iconLabel(icon, chosen ? AppTheme::primary : AppTheme::textMuted, 30, option));
    auto* texts = new QVBoxLayout;
    texts->addWidget(plainLabel(
        title,
        QStringLiteral("font-size: 15px; font-weight: %1; color: " QSS_TEXT "; border: none;")
            .arg(chosen ? 800 : 500),
        option));
    texts->addWidget(
        plainLabel(subtitle, QStringLiteral("color: " QSS_TEXT_MUTED "; border: none;"), option));
    layout->addLayout(texts, 1);
    // A click on the card and a click on its radio both go through _forgetPix with this method.
    // Switching away from a live PIX therefore first checks whether it was paid. Choosing the
    // method already chosen still rebuilds the page.
    auto choose = [this, method] { _forgetPix(method); };
    option->onChosen = choose;
    connect(radio, &QRadioButton::clicked, this, choose);
    return option;
}

// Checkout always shows its info card. PIX shows the QR content only when the session holds a
// payment with a non-empty code; otherwise it shows the intro card, both before generating and
// after a PIX made without a code.
QWidget* MercadoPagoPaymentScreen::_buildPaymentMethodContent() {
    if (m_method == MercadoPagoMode::checkoutPro) return _buildCheckoutProInfo();
    if (m_session->hasPayment() && !m_session->pixCode().isEmpty()) return _buildPixContent();
    QFrame* box = card(m_dynamic, QStringLiteral("pixIntro"), 14, AppTheme::border);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(20, 24, 20, 24);
    layout->addWidget(iconLabel(QStringLiteral("pix"), AppTheme::primary, 64, box), 0,
                      Qt::AlignHCenter);
    auto* title = plainLabel(
        QStringLiteral("Pagamento via PIX"),
        QStringLiteral("font-size: 18px; font-weight: 700; color: " QSS_TEXT "; border: none;"),
        box);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(plainLabel(QStringLiteral("Gere o QR Code para pagar instantaneamente"),
                                 QStringLiteral("color: " QSS_TEXT_MUTED "; border: none;"), box),
                      0, Qt::AlignHCenter);
    return box;
}

// The check button built here becomes the main button. A hidden spinner is made its child under a
// fixed name, so that _showChecking can find it later.
QWidget* MercadoPagoPaymentScreen::_buildPixContent() {
    QFrame* box = card(m_dynamic, QStringLiteral("pixContent"), 14, AppTheme::border);
    // The code beside its QR code, so that "Verificar Pagamento" is in sight
    // on a 768-pixel-high screen without scrolling.
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(24);
    auto* qrColumn = new QVBoxLayout;
    qrColumn->setSpacing(12);
    qrColumn->addWidget(
        plainLabel(
            QStringLiteral("Escaneie o QR Code"),
            QStringLiteral("font-size: 18px; font-weight: 700; color: " QSS_TEXT "; border: none;"),
            box),
        0, Qt::AlignHCenter);
    qrColumn->addWidget(new QrCodeView(m_session->pixCode(), 250, box), 0, Qt::AlignHCenter);
    qrColumn->addStretch();
    layout->addLayout(qrColumn);
    auto* actions = new QVBoxLayout;
    actions->setSpacing(12);
    actions->addStretch();
    actions->addWidget(
        plainLabel(QStringLiteral("ou copie o código PIX"),
                   QStringLiteral("font-weight: 700; color: " QSS_TEXT "; border: none;"), box));
    auto* codeBox = new QFrame(box);
    codeBox->setObjectName(QStringLiteral("pixCodeBox"));
    setVariant(codeBox, Variant::Box, Tone::Neutral);
    auto* codeRow = new QHBoxLayout(codeBox);
    const QString code = m_session->pixCode();
    // At most two lines, cut with an ellipsis.
    auto* codeText =
        new ElidedText(code, 11, false, AppTheme::textSecondary, 2, Qt::AlignLeft, codeBox);
    codeText->setObjectName(QStringLiteral("pixCode"));
    codeText->setToolTip(code);
    codeRow->addWidget(codeText, 1);
    auto* copy = new QPushButton(codeBox);
    copy->setObjectName(QStringLiteral("pixCopyButton"));
    copy->setToolTip(QStringLiteral("Copiar código PIX"));
    copy->setIcon(AppIcons::icon(QStringLiteral("content_copy"), AppTheme::primary));
    copy->setCursor(Qt::PointingHandCursor);
    copy->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 6px; } QPushButton:focus { border: "
                       "1px solid " QSS_TEXT_MUTED "; }"));
    // The code is captured by value, so the button copies exactly the code on screen. The success
    // message shows only while the page is still displayed.
    connect(copy, &QPushButton::clicked, this, [this, code] {
        QApplication::clipboard()->setText(code);
        if (isStillShown(this))
            showSuccessMessage(this, QStringLiteral("Código PIX copiado!"), 2000);
    });
    codeRow->addWidget(copy);
    actions->addWidget(codeBox);
    auto* check = filledButton(QStringLiteral("Verificar Pagamento"), QStringLiteral("refresh"),
                               QStringLiteral("pixCheckButton"), box);
    // A check in progress shows in the button itself: the page stays as it is.
    auto* busy = new CircularProgressIndicator(20, 2, Qt::white, check);
    busy->setObjectName(QStringLiteral("pixCheckBusy"));
    busy->hide();
    connect(check, &QPushButton::clicked, this, [this] { _checkPaymentStatus(); });
    m_mainButton = check;
    actions->addWidget(check);
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), box);
    cancel->setObjectName(QStringLiteral("pixCancelButton"));
    cancel->setCursor(Qt::PointingHandCursor);
    setVariant(cancel, Variant::LinkButton, Tone::Neutral);
    // Cancelar passes no method: the PIX is forgotten and the page is rebuilt with the method
    // unchanged.
    connect(cancel, &QPushButton::clicked, this, [this] { _forgetPix(std::nullopt); });
    actions->addWidget(cancel, 0, Qt::AlignHCenter);
    actions->addStretch();
    layout->addLayout(actions, 1);
    return box;
}

// Acts only when the main button is the PIX check button, identified by its object name; with the
// pay button or no button it does nothing. While checking, the text and icon are cleared and the
// spinner is centred. For example, a 20-pixel-square spinner in a 200×48 button sits at (90, 14).
void MercadoPagoPaymentScreen::_showChecking(bool checking) {
    QPushButton* check = m_mainButton;
    if (!check || check->objectName() != QLatin1String("pixCheckButton")) return;
    auto* busy = check->findChild<CircularProgressIndicator*>(QStringLiteral("pixCheckBusy"));
    check->setText(checking ? QString() : QStringLiteral("Verificar Pagamento"));
    check->setIcon(checking ? QIcon() : AppIcons::icon(QStringLiteral("refresh"), Qt::white));
    // The accessible description stands in for the cleared text, so the busy button still has
    // something to announce.
    check->setAccessibleDescription(checking ? QStringLiteral("Carregando") : QString());
    if (busy) {
        busy->move((check->width() - busy->width()) / 2, (check->height() - busy->height()) / 2);
        busy->setVisible(checking);
    }
}

// The hosted checkout's description, with a bulleted list of its options. It reads no state and
// creates no main button, so the pay button becomes the main button.
QWidget* MercadoPagoPaymentScreen::_buildCheckoutProInfo() {
    QFrame* box = card(m_dynamic, QStringLiteral("checkoutInfo"), 14, AppTheme::border);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(20, 24, 20, 24);
    layout->addWidget(iconLabel(QStringLiteral("shopping_cart"), AppTheme::primary, 64, box), 0,
                      Qt::AlignHCenter);
    layout->addWidget(
        plainLabel(
            QStringLiteral("Checkout Mercado Pago"),
            QStringLiteral("font-size: 18px; font-weight: 700; color: " QSS_TEXT "; border: none;"),
            box),
        0, Qt::AlignHCenter);
    layout->addWidget(
        plainLabel(QStringLiteral("Você será redirecionado para a página segura do Mercado Pago"),
                   QStringLiteral("color: " QSS_TEXT_MUTED "; border: none;"), box),
        0, Qt::AlignHCenter);
    // Each line is read as UTF-8 because its bullet and accented letters are multi-byte in the
    // source.
    for (const char* line :
         {"• Cartão de crédito", "• Boleto bancário", "• PIX", "• E mais opções"})
        layout->addWidget(
            plainLabel(QString::fromUtf8(line),
                       QStringLiteral("color: " QSS_TEXT_SECONDARY "; border: none;"), box),
            0, Qt::AlignHCenter);
    return box;
}

// The label follows the method. This button becomes the main button, and pressing it runs
// _processPayment.
QWidget* MercadoPagoPaymentScreen::_buildPayButton() {
    auto* button =
        filledButton(m_method == MercadoPagoMode::pix ? QStringLiteral("Gerar PIX")
                                                      : QStringLiteral("Ir para Pagamento"),
                     QString(), QStringLiteral("payButton"), m_dynamic);
    connect(button, &QPushButton::clicked, this, [this] { _processPayment(); });
    m_mainButton = button;
    return button;
}

// Skipped once isStillShown reports the page gone, because the awaited calls that lead here can
// finish after the page has left the screen.
void MercadoPagoPaymentScreen::_showError(const QString& text) {
    if (isStillShown(this)) showErrorMessage(this, text);
}

// First scrolls so that Cancelar, the last control under the check button, ends at least
// kMessageRoom pixels above the viewport's bottom edge. Then it shows the pending message, passing
// an invalid QColor as its colour.
void MercadoPagoPaymentScreen::_showInfo() {
    // The buttons just pressed stay clear of the message at the bottom edge.
    auto* scroll = findChild<QScrollArea*>();
    // The check button's parent is the PIX card, which also holds Cancelar. With no main button,
    // nothing is scrolled.
    QWidget* actions = m_mainButton ? m_mainButton->parentWidget() : nullptr;
    if (QWidget* last =
            actions ? actions->findChild<QWidget*>(QStringLiteral("pixCancelButton")) : nullptr;
        scroll && last)
        scroll->ensureWidgetVisible(last, 0, kMessageRoom);
    if (isStillShown(this))
        showSnackBar(this,
                     QStringLiteral("Pagamento ainda não identificado. Aguarde alguns segundos."),
                     QColor());
}

// m_closed lets the page close at most once, even when a status check and a method change both
// report an approval.
void MercadoPagoPaymentScreen::_closeApproved(const QString& paymentId) {
    if (m_closed || !isStillShown(this)) return;
    m_closed = true;
    closeWithResult(this,
                    QVariant::fromValue(ProviderApproval{paymentId, QStringLiteral("approved")}));
}

// m_loading blocks re-entry: a second press while a request runs returns at once. The page is
// rebuilt into the spinner and then back. self is tested after the await because the page may have
// been destroyed meanwhile, and in that case no member is touched.
QCoro::Task<> MercadoPagoPaymentScreen::_processPayment() {
    if (m_loading) co_return;
    QPointer<MercadoPagoPaymentScreen> self(this);
    m_loading = true;
    _rebuild();
    if (m_method == MercadoPagoMode::checkoutPro)
        co_await _processCheckoutPro();
    else
        co_await _processPixPayment();
    if (!self) co_return;
    m_loading = false;
    _rebuild();
}

// The session and the onPaymentShown callback are copied to locals before the await, so they
// outlive the page. The callback is called whenever the session ends up holding a payment, even if
// the page closed during creation.
QCoro::Task<> MercadoPagoPaymentScreen::_processPixPayment() {
    QPointer<MercadoPagoPaymentScreen> self(this);
    std::shared_ptr<PixPaymentSession> session = m_session;
    const auto shown = m_request.onPaymentShown;
    const PixPaymentSession::Created created = co_await session->create();
    if (session->hasPayment() && shown) shown(session->paymentId(), session->pixCode());
    if (!self) co_return;
    // AlreadyPaid closes the page as approved, while Failed and NoCode show an error. Any other
    // outcome leaves the result to the rebuild in _processPayment.
    if (created == PixPaymentSession::Created::AlreadyPaid)
        _closeApproved(session->approvedPaymentId());
    else if (created == PixPaymentSession::Created::Failed)
        _showError(QStringLiteral("Erro ao criar pagamento PIX"));
    else if (created == PixPaymentSession::Created::NoCode)
        _showError(QStringLiteral("Erro ao gerar QR Code do PIX"));
}

// A payer object is sent only when the request has an e-mail. Unlike the PIX path, no placeholder
// payer is used here.
QCoro::Task<> MercadoPagoPaymentScreen::_processCheckoutPro() {
    QPointer<MercadoPagoPaymentScreen> self(this);
    std::shared_ptr<MercadoPagoService> service = m_service;
    std::optional<OrderedJson> payer;
    if (m_request.email) {
        payer = OrderedJson::object();
        payer->insert(QStringLiteral("email"), *m_request.email);
    }
    const std::optional<OrderedJson> reply = co_await service->createPaymentPreference(
        m_request.description, m_request.externalReference, payer, m_request.amount);
    if (!self) co_return;
    // A missing reply and a reply without init_point both count as failure.
    const QString link = reply ? reply->value(u"init_point").toString() : QString();
    if (link.isEmpty()) {
        _showError(QStringLiteral("Erro ao criar preferência de pagamento"));
        co_return;
    }
    if (!isStillShown(this)) co_return;
    AlertDialogSpec spec;
    spec.title = QStringLiteral("Link de Pagamento");
    spec.message = QStringLiteral("Abra este link para finalizar o pagamento:\n\n") + link;
    // Copiar Link copies the captured link, and shows its message only if the page still exists
    // when pressed. Fechar carries the result false.
    spec.actions = {DialogAction{.text = QStringLiteral("Copiar Link"),
                                 .onPressed =
                                     [this, self, link] {
                                         QApplication::clipboard()->setText(link);
                                         if (self)
                                             showSuccessMessage(
                                                 this, QStringLiteral("Link copiado!"), 2000);
                                     }},
                    DialogAction{.text = QStringLiteral("Fechar"), .result = false}};
    QWidget* content = createAlertDialogContent(spec);
    // Every label in the dialog is made selectable by mouse, so the link can also be copied by
    // hand.
    for (QLabel* l : content->findChildren<QLabel*>())
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    DialogOptions options;
    options.objectName = QStringLiteral("paymentLinkDialog");
    // The dialog is opened without awaiting it, so this coroutine ends at once and _processPayment
    // rebuilds the page behind the dialog.
    openDialog(content, options, this);
}

// Runs only with a created PIX and no other work in progress. Unlike _processPayment it does not
// rebuild the page: it sets m_loading and shows the spinner inside the check button.
QCoro::Task<> MercadoPagoPaymentScreen::_checkPaymentStatus() {
    if (!m_session->hasPayment() || m_loading) co_return;
    QPointer<MercadoPagoPaymentScreen> self(this);
    std::shared_ptr<PixPaymentSession> session = m_session;
    // The QR code stays put while the status is read: a page rebuilt around a
    // busy indicator would jump back to its top under the pointer.
    m_loading = true;
    _showChecking(true);
    const PixPaymentSession::Check check = co_await session->check();
    if (!self) co_return;
    m_loading = false;
    _showChecking(false);
    // Pending shows the wait message. Other is split by isStillPayable into a gentler "in review"
    // note or a not-approved error worded by notApprovedText.
    switch (check.status) {
        case PixPaymentSession::Status::Failed:
            _showError(QStringLiteral("Erro ao verificar status do pagamento"));
            break;
        case PixPaymentSession::Status::Approved:
            _closeApproved(session->approvedPaymentId());
            break;
        case PixPaymentSession::Status::Pending:
            _showInfo();
            break;
        case PixPaymentSession::Status::Mismatch:
            _showError(QStringLiteral("Pagamento aprovado não confere com o valor ou a venda"));
            break;
        case PixPaymentSession::Status::Other:
            if (MercadoPagoService::isStillPayable(check.providerStatus))
                showSnackBar(this,
                             QStringLiteral("Pagamento em análise pelo Mercado Pago. Aguarde "
                                            "alguns segundos e verifique de novo."),
                             QColor());
            else
                _showError(notApprovedText(check.providerStatus));
            break;
    }
}

// Nothing runs while loading. With a PIX held, the session's forget reports whether the PIX was
// paid, and if so the page closes as approved. Otherwise, and when there is no PIX, the chosen
// method (if any) is applied and the page is rebuilt.
QCoro::Task<> MercadoPagoPaymentScreen::_forgetPix(std::optional<MercadoPagoMode> choose) {
    if (m_loading) co_return;
    QPointer<MercadoPagoPaymentScreen> self(this);
    std::shared_ptr<PixPaymentSession> session = m_session;
    if (session->hasPayment()) {
        // The customer may have paid just now: look once before letting go.
        m_loading = true;
        _rebuild();
        const bool paid = co_await session->forget();
        if (!self) co_return;
        // Cleared before the closing rebuild, which then puts the content back in place of the
        // spinner.
        m_loading = false;
        if (paid) {
            _closeApproved(session->approvedPaymentId());
            co_return;
        }
    }
    if (choose) m_method = *choose;
    _rebuild();
}

// The caller keeps its own handle on the session, so a PIX can still be read after the page is
// destroyed.
QCoro::Task<std::optional<ProviderApproval>> MercadoPagoPaymentScreen::open(
    ProviderRequest request, QWidget* context, std::shared_ptr<MercadoPagoService> service) {
    // The service outlives the page: a PIX left on screen is checked after it closed.
    if (!service) service = std::make_shared<MercadoPagoService>();
    auto* page = new MercadoPagoPaymentScreen(std::move(request), service);
    std::shared_ptr<PixPaymentSession> session = page->sharedSession();
    Navigator* navigator = navigatorOf(context);
    const QVariant result = co_await navigator->push(page);
    // Left any other way, the page gives no approval (an empty one).
    const ProviderApproval approval = qvariant_cast<ProviderApproval>(result);
    // Only _closeApproved sets a payment id. Leaving by back or close yields an empty approval and
    // falls through to the checks below.
    if (!approval.paymentId.isEmpty()) co_return approval;
    // Left with a PIX on screen: it may have been paid meanwhile.
    if (session->hasPayment()) {
        // The id is read before forget, because it is the one returned with kUnconfirmed when the
        // last read failed.
        const QString shown = session->paymentId();
        // For example, the seller backs out just after the customer has paid: forget finds the
        // payment, and open still returns an approval carrying that payment's id.
        if (co_await session->forget())
            co_return ProviderApproval{session->approvedPaymentId(), QStringLiteral("approved")};
        // No answer on whether it was paid: not a failure, and never an approval.
        if (session->lastReadFailed())
            co_return ProviderApproval{shown, QString::fromLatin1(ProviderApproval::kUnconfirmed)};
    }
    // No PIX, or a PIX that was read and found unpaid, gives no approval at all.
    co_return std::nullopt;
}
