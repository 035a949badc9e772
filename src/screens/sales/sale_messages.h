#pragma once

#include <QColor>
#include <QString>

class Money;
class QWidget;

// The point of sale's floating messages with content of their own. Each is
// shown through the window's messenger; its content widget carries the
// object name given below and, as its accessible name, its lines joined by
// a line break, so that a reader (or a test) finds the whole message, and
// the property "messageSerial", which grows with each message.
namespace sale_messages {

// "Estoque Insuficiente!" with the product's name (cut to 30 characters and
// "..."), "Disponível: <stock> un." and "Solicitado: <requested> un.";
// red, 4 s. Content name "insufficientStockMessage".
void showInsufficientStock(QWidget* context, const QString& productName, qint64 stock,
                           qint64 requested);

// "Produto Adicionado!" or "<n> Produtos Adicionados!" over "<k> tipo de
// produto" or "<k> tipos de produtos"; dark green, 3 s. Content name
// "productsAddedMessage".
void showProductsAdded(QWidget* context, int units, int kinds);

// The credit-mode notice: "💳 MODO FIADO ATIVO", "Cliente: <name>" and
// "Crédito: R$ <available, comma>"; blue, 5 s. Content name "fiadoNotice".
void showFiadoNotice(QWidget* context, const QString& customerName, double available);

// "Limite excedido em R$ <excess>." over "Venda autorizada pelo
// vendedor."; orange, 4 s. Content name "creditExceededMessage".
void showCreditExceeded(QWidget* context, Money excess);

// A message of two lines with an icon: green, etc. Content name `name`.
void showTwoLines(QWidget* context, const QString& name, const QString& icon, const QString& first,
                  const QString& second, const QColor& colour, int durationMs);

// A one-line floating message with an icon, in `colour`.
void showFloating(QWidget* context, const QString& icon, const QString& text, const QColor& colour,
                  int durationMs);

// The product name as the stock message shows it.
QString shortProductName(const QString& name);

}  // namespace sale_messages
