#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "providers/sale_checkout.h"

class MercadoPagoService;
class PixPaymentSession;
class QLabel;
class QPushButton;
class QFrame;
class QVBoxLayout;
class QrCodeView;

// The page "Pagamento" on which one share of a sale is paid through the
// payment provider: PIX (a QR code and the copy-and-paste code, with a status
// check on demand) or a checkout link. It closes itself with the approved
// payment; leaving it any other way gives none.
class MercadoPagoPaymentScreen : public QWidget {
    Q_OBJECT
public:
    // How the customer pays on the provider's side; apart from the shop's own
    // PaymentMethod, which names what a sale records.
    enum class MercadoPagoMode { pix, checkoutPro };

    // The payer address sent when the customer gave none.
    static const QString kUnidentifiedPayer;

    // `service` null: the page creates its own.
    MercadoPagoPaymentScreen(ProviderRequest request,
                             std::shared_ptr<MercadoPagoService> service = {},
                             QWidget* parent = nullptr);
    ~MercadoPagoPaymentScreen() override;

    // Pushes the page and waits for it. A PIX still shown when the page is
    // left is checked once: an approved payment is returned, not dropped.
    static QCoro::Task<std::optional<ProviderApproval>> open(
        ProviderRequest request, QWidget* context,
        std::shared_ptr<MercadoPagoService> service = {});

    MercadoPagoMode method() const { return m_method; }
    bool isLoading() const { return m_loading; }
    const PixPaymentSession& session() const { return *m_session; }
    std::shared_ptr<PixPaymentSession> sharedSession() const { return m_session; }

protected:
    // The page's focus goes to its main button: "Gerar PIX", "Ir para
    // Pagamento" or "Verificar Pagamento".
    void focusInEvent(QFocusEvent* event) override;

private:
    QCoro::Task<> _processPayment();
    QCoro::Task<> _processPixPayment();
    QCoro::Task<> _processCheckoutPro();
    QCoro::Task<> _checkPaymentStatus();
    // Forgets the shown PIX after checking it once; closes the page when it was paid.
    QCoro::Task<> _forgetPix(std::optional<MercadoPagoMode> choose);
    void _showError(const QString& text);
    void _showInfo();
    // "Verificar Pagamento" shows a status check in progress in its own place.
    void _showChecking(bool checking);
    void _closeApproved(const QString& paymentId);
    void _rebuild();
    QWidget* _buildPaymentInfo();
    QWidget* _buildPaymentMethodSelector();
    QFrame* _buildMethodOption(MercadoPagoMode method, const QString& icon, const QString& title,
                               const QString& subtitle);
    QWidget* _buildPaymentMethodContent();
    QWidget* _buildPixContent();
    QWidget* _buildCheckoutProInfo();
    QWidget* _buildPayButton();

    ProviderRequest m_request;
    std::shared_ptr<MercadoPagoService> m_service;
    std::shared_ptr<PixPaymentSession> m_session;
    MercadoPagoMode m_method = MercadoPagoMode::pix;
    bool m_loading = false;
    bool m_closed = false;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_dynamic = nullptr;
    QPointer<QPushButton> m_mainButton;
};
