#pragma once

#include <functional>

#include <QObject>
#include <QPointer>

#include "providers/sale_checkout.h"

class QWidget;

// The point-of-sale screen's side of finishing a sale: the CPF and e-mail
// sheet, the payment sheet, the provider page, the messages and the
// completed sheets, all over `screen`. A child of the screen.
class ScreenCheckoutUi : public QObject, public CheckoutUi {
    Q_OBJECT
public:
    explicit ScreenCheckoutUi(QWidget* screen);

    QCoro::Task<std::optional<CustomerDetails>> showCpfEmailDialog() override;
    QCoro::Task<std::optional<PaymentChoice>> showPaymentMethodDialog(Money total) override;
    QCoro::Task<std::optional<PaymentChoice>> choosePayments(Money total,
                                                             QList<ApprovedPix> offered) override;
    QCoro::Task<std::optional<ProviderApproval>> processMercadoPagoPayment(
        ProviderRequest request) override;
    void showMessage(const QString& text, Tone tone, int durationMs) override;
    // A dialog "Venda não finalizada" that stays until "OK".
    void showLastingMessage(const QString& text, Tone tone) override;
    QCoro::Task<bool> acknowledgeFindings(QStringList findings) override;
    void showSaleCompletedDialog(std::optional<OrderedJson> data, std::optional<QString> email,
                                 Money finalAmount, ReceiptDelivery* receipt,
                                 std::optional<Money> change) override;
    void showFiadoSaleCompletedDialog(OrderedJson data) override;
    QCoro::Task<bool> confirmSamePurchase(FinishedSaleSummary sale) override;
    // Opens on "Sim, é a mesma compra"; "Cobrar a diferença" is offered when
    // the cart holds a finished (not credit) sale plus more.
    QCoro::Task<SamePurchase> askSamePurchase(FinishedSaleSummary sale) override;
    // The question's text: the finished sale (number, amount, lines) and the cart.
    static QString samePurchaseText(const FinishedSaleSummary& sale);
    // Opens on "Ainda não": only "Já conferi" lets the credit sale go.
    QCoro::Task<bool> confirmAccountChecked(QString text) override;
    // Opens on "Conferir depois" (Enter and Escape give it too); up to
    // kReadBackPicks candidates can be picked by their own button.
    QCoro::Task<std::optional<qint64>> chooseReadBack(AmbiguousReadBack question) override;
    static constexpr int kReadBackPicks = 3;
    // The question's text: each candidate's number, amount and time.
    static QString readBackText(const AmbiguousReadBack& question);

    // The CPF and e-mail sheet's checks: the first failing message, or none.
    static std::optional<QString> checkCustomerDetails(bool cpfTicked, const QString& cpf,
                                                       bool emailTicked, const QString& email);
    // "05/03/2025 às 09:07".
    static QString _formatDateTime(const QDateTime& when);

private:
    // Takes back the message of something under way, if it still stands.
    void _endStandingMessage();

    QPointer<QWidget> m_screen;
    QPointer<QWidget> m_standing;  // the last neutral message: a check under way
};

// Starts the finish action of the point-of-sale screen `screen` without waiting.
void startFinalizeSale(QWidget* screen);
// At the screen's start: looks for what requests of an earlier run left
// unknown (the watch), reads the PIX this till showed and tells the seller
// of any approved one that no sale carries yet (a failed finish, a program
// that was closed). `told` runs once what the journal had to say has been
// told (and read), or could not be: the till takes input from then on. It
// does not wait for the PIX provider.
void announceUnclaimedPix(QWidget* screen, std::function<void()> told = {});
