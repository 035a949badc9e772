#pragma once

#include <QString>

// What went wrong, in the few kinds that callers tell apart. Callers choose
// their messages from these fields; the text form is what they log and what
// "Erro ao <ação>: <detalhe>" embeds, never something to search in.
enum class FailureKind {
    Other,        // a failure of the program's own that none of the kinds below names
    NotSignedIn,  // no login token to send: nothing left this computer
    Transport,    // no usable answer: not delivered, connection lost, the exchange
                  // broken, the reply too large, or the program closing meanwhile
    TimedOut,     // the wait for the answer ran out
    HttpStatus,   // the backend answered with a server error, or with an error status
                  // and no words of its own
    Refused,      // the backend refused the request (a 4xx with its words, or "success"
                  // not true)
    Format,       // a reply or a text that does not have the expected form
};

struct FailureReason {
    FailureKind kind = FailureKind::Other;
    // The HTTP status of the error reply the failure came from, 0 when none.
    int status = 0;
    // The backend's own words when it gave some; for a refusal without any,
    // the client's stand-in ("Dados inválidos"). Empty otherwise.
    QString message;
    // The request reached the backend and no answer tells what it did.
    bool outcomeUnknown = false;
    // The text form ("ApiException: ...", "Exception: ...", "SocketException: ...").
    QString text;
};
