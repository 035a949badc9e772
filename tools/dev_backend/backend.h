#pragma once

#include "backend_state.h"
#include "payment_provider.h"
#include "token_codec.h"

namespace devbackend {

class RouteTable;

// What every endpoint group works on.
struct Backend {
    BackendState state;
    TokenCodec tokens;
    PaymentProviderState provider;
};

// Registers every endpoint group found in routes/ (the list is generated at
// configure time, so a new group is one new file there).
void registerAllRouteGroups(RouteTable& routes, Backend& backend);

}  // namespace devbackend
