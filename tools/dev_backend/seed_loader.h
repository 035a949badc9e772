#pragma once

#include <QByteArray>
#include <QString>

namespace devbackend {

class BackendState;

// Replaces the state's records with those of a seed file (format in
// tools/dev_backend/README.md). Dates in the seed are relative to the state's
// clock ("expiry_in_days", "days_ago"), so near-expiry and recent sales stay so.
// On failure the state is left as it was and `error` names the bad record.
bool loadSeed(BackendState& state, const QByteArray& json, QString* error);

}  // namespace devbackend
