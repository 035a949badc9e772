#pragma once

#include <QString>

namespace cart_loss {

// What leaving the till now would throw away, in the words every question
// about it uses (signing out, closing the window): "Há 1 item no carrinho;
// ele será descartado." or "Há N itens no carrinho; eles serão
// descartados.", counting cart lines; empty when the cart is empty.
QString text(qsizetype lines);

}  // namespace cart_loss
