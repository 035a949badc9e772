/*
 * Builds the warning about discarding a cart from its line count: singular for one, plural
 * otherwise, empty for zero or fewer.
 */
#include "models/cart_loss.h"

namespace cart_loss {

QString text(qsizetype lines) {
    if (lines <= 0) return {};
    if (lines == 1) return QStringLiteral("Há 1 item no carrinho; ele será descartado.");
    return QStringLiteral("Há %1 itens no carrinho; eles serão descartados.").arg(lines);
}

}  // namespace cart_loss
