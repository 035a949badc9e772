#include "utils/failure_detail.h"

#include <QRegularExpression>

#include "utils/text_form_exception.h"

QString failureDetail(const FailureReason& failure) {
    // A reply that did not read says nothing a shop can use in the decoder's
    // (English) words: what it means is said instead.
    if (failure.kind == FailureKind::Format)
        return QStringLiteral("resposta do servidor em formato inesperado");
    // The text form nests the class name of each failure it wraps, at its
    // start or after the ": " (or "(") that embeds it; the words stay.
    static const QRegularExpression className(QStringLiteral("(^|: |\\()[A-Za-z]*Exception: "));
    QString words = failure.text;
    words.replace(className, QStringLiteral("\\1"));
    words = words.trimmed();
    if (!words.isEmpty()) return words;
    switch (failure.kind) {
        case FailureKind::NotSignedIn:
            return QStringLiteral("sessão expirada; entre novamente");
        case FailureKind::TimedOut:
            return QStringLiteral("sem resposta do servidor");
        case FailureKind::Transport:
            return QStringLiteral("não foi possível falar com o servidor");
        case FailureKind::HttpStatus:
        case FailureKind::Refused:
            if (!failure.message.isEmpty()) return failure.message;
            return QStringLiteral("pedido recusado pelo servidor (HTTP %1)").arg(failure.status);
        default:
            return QStringLiteral("erro desconhecido");
    }
}

QString exceptionDetail(std::exception_ptr error) {
    return failureDetail(failureOf(std::move(error)));
}
