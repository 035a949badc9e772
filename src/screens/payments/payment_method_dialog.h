#pragma once

#include <qcoro/qcorotask.h>
#include <QColor>
#include <QMap>
#include <QString>
#include <QWidget>
#include <optional>

#include "models/payment_choice.h"
#include "models/payment_split.h"

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class QWidget;
class QVBoxLayout;

// One payment method the sheet offers.
struct PaymentMethodOption {
    PaymentMethod id;  // the key of its share and the method of its payment
    QString name;      // the method's label
    QString icon;
    QString description;
    QColor color;
};

// The payment sheet of a normal sale: the seller picks one or several
// methods for `totalAmount`; a split is spread automatically and can be
// typed over; cash asks the cash-received dialog. It closes with the
// PaymentChoice, or without a value.
class PaymentMethodDialog : public QWidget {
    Q_OBJECT
public:
    // `alreadyPaid`: what the customer paid before this sheet ("R$ 2,50 já
    // pago por PIX; falta R$ 8,99"); `totalAmount` is then the rest.
    explicit PaymentMethodDialog(Money totalAmount, QWidget* parent = nullptr,
                                 QString alreadyPaid = {});

    Money totalAmount() const { return m_split.totalAmount(); }
    const PaymentSplit& split() const { return m_split; }
    static const QList<PaymentMethodOption>& paymentMethods();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Card {
        QFrame* frame = nullptr;
        QLabel* name = nullptr;
        QLabel* check = nullptr;
        QWidget* amountRow = nullptr;
        QLineEdit* amount = nullptr;
    };
    void _togglePaymentMethod(PaymentMethod id);
    void _quickDistribute(const QString& mode);
    void _updateAmount(PaymentMethod id, const QString& text);
    QCoro::Task<> _confirmPayment();
    void _writeFields(std::optional<PaymentMethod> except = std::nullopt);
    void _refresh();

    PaymentSplit m_split;
    QMap<PaymentMethod, Card> m_cards;
    QLabel* m_subtitle = nullptr;
    QPushButton* m_multipleButton = nullptr;
    QWidget* m_singleSummary = nullptr;
    QLabel* m_singleTotal = nullptr;
    QFrame* m_summary = nullptr;
    QStackedLayout* m_summaryStack = nullptr;
    QWidget* m_splitSummary = nullptr;
    QLabel* m_paid = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_status = nullptr;
    QWidget* m_quickRow = nullptr;
    QPushButton* m_chipEqual = nullptr;
    QPushButton* m_chipHalf = nullptr;
    QPushButton* m_chipRound = nullptr;
    QPushButton* m_confirm = nullptr;
    bool m_confirming = false;
    QString m_alreadyPaid;
};

// The cash-received dialog: the cash due, the amount handed over, and the
// change or what is missing. Closes with the CashReceived or no value.
class CashAmountDialog : public QWidget {
    Q_OBJECT
public:
    CashAmountDialog(Money amount, bool isPartialPayment, QWidget* parent = nullptr,
                     const QString& alreadyPaid = {});
    QLineEdit* amountField() const { return m_field; }
    const CashAmount& cash() const { return m_cash; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _onChanged(const QString& text);
    void _confirm();

    CashAmount m_cash;
    QLineEdit* m_field = nullptr;
    QFrame* m_panel = nullptr;
    QLabel* m_panelIcon = nullptr;
    QLabel* m_panelTitle = nullptr;
    QLabel* m_panelValue = nullptr;
    QPushButton* m_confirmButton = nullptr;
};

// Opens the payment sheet over `context`'s window and waits for it.
// `alreadyPaid` names a payment made before the sheet (see PaymentMethodDialog).
QCoro::Task<std::optional<PaymentChoice>> showPaymentMethodDialog(Money totalAmount,
                                                                  QWidget* context = nullptr,
                                                                  QString alreadyPaid = {});
// Opens the cash-received dialog (a click outside does not close it).
QCoro::Task<std::optional<CashReceived>> showCashAmountDialog(Money amount, bool isPartialPayment,
                                                              QWidget* context = nullptr,
                                                              QString alreadyPaid = {});
