// What the seller reads about a journal file that was not taken as it
// stood: what was recovered, what could not be and what was left in it.
#include <QFileInfo>
#include <QStringList>

#include "services/till_journal_p.h"

namespace till_journal_detail {

// Returns the closing advice that each text built by noticeFor ends with, whatever the reason the
// file was not taken as it stood.
QString checkAdvice() {
    return QStringLiteral(
        "Antes de cobrar de novo, confira no histórico de vendas as vendas em aberto e no Mercado "
        "Pago os PIX recebidos.");
}

namespace {

// "2 vendas em aberto, 1 PIX": what of a file was kept, for the seller.
QString recoveredText(const TillJournal::Contents& c) {
    // Builds a comma-joined count of what was kept; a kind with zero entries adds nothing, so
    // empty Contents gives an empty string, which noticeFor reads as nothing recovered. For
    // example, 2 drafts and 1 PIX give "2 vendas em aberto, 1 PIX".
    QStringList parts;
    // Uses the singular text for exactly one and fills %1 in the plural text for more. The order
    // of the calls below fixes the order of the parts in the text.
    auto count = [&](qsizetype n, const char* one, const char* many) {
        if (n == 1) parts << QString::fromUtf8(one);
        if (n > 1) parts << QString::fromUtf8(many).arg(n);
    };
    count(c.drafts.size(), "1 venda em aberto", "%1 vendas em aberto");
    count(c.unknownCreates.size(), "1 venda sem confirmação de criação",
          "%1 vendas sem confirmação de criação");
    count(c.pix.size(), "1 PIX", "%1 PIX");
    count(c.credits.size(), "1 venda fiada sem confirmação", "%1 vendas fiadas sem confirmação");
    count(c.givenUp.size(), "1 venda fiada dada como não registrada",
          "%1 vendas fiadas dadas como não registradas");
    count(c.debtPayments.size(), "1 pagamento de dívida sem confirmação",
          "%1 pagamentos de dívida sem confirmação");
    return parts.join(QStringLiteral(", "));
}

// Link and None give an empty string: noticeFor answers a link before it gets here, and calls this
// only when why is not None.
QString unreadReason(const FileRead& read) {
    switch (read.why) {
        case Unread::Empty:
            return QStringLiteral("o arquivo está vazio");
        case Unread::Damaged:
            return QStringLiteral("o conteúdo está danificado ou incompleto");
        case Unread::Unreadable:
            return QStringLiteral("o arquivo não pôde ser aberto para leitura");
        case Unread::NotAFile:
            return QStringLiteral("no lugar do arquivo há uma pasta ou outro tipo de item");
        case Unread::TooLarge:
            // The size is shown in MB with one decimal, while the limit is divided as it stands.
            // For example, a read.size of 3670016 bytes shows as 3.5.
            return QStringLiteral("o arquivo tem %1 MB, mais que o limite de %2 MB")
                .arg(QString::number(double(read.size) / (1024 * 1024), 'f', 1))
                .arg(TillJournal::kMaxFileBytes / (1024 * 1024));
        case Unread::OtherVersion:
            return QStringLiteral("ele foi gravado por outra versão do programa (versão %1)")
                .arg(read.version);
        case Unread::Link:
        case Unread::None:
            break;
    }
    return {};
}

// An empty aside means the file could not be renamed. Otherwise only the new file name is shown,
// not its folder.
QString keptAs(const QString& aside) {
    return aside.isEmpty()
               ? QStringLiteral("Ele não pôde ser renomeado e será deixado como está.")
               : QStringLiteral("Ele foi guardado como \"%1\".").arg(QFileInfo(aside).fileName());
}

// Ids seen in entries too broken to take, or refused, for the seller to
// look for.
QString fragmentsText(const FileRead& read) {
    // Each non-empty list becomes its label followed by the ids, and the groups are joined by ";
    // ". The leading space lets the text follow the previous sentence directly. With no fragments
    // the result is empty.
    QStringList parts;
    const auto named = [&](const QStringList& names, const QString& what) {
        if (!names.isEmpty()) parts << what + names.join(QStringLiteral(", "));
    };
    named(read.pixFragments, QStringLiteral("PIX "));
    named(read.referenceFragments, QStringLiteral("vendas fiadas de referência "));
    named(read.debtFragments, QStringLiteral("pagamentos de dívida de referência "));
    named(read.createFragments, QStringLiteral("vendas de referência "));
    if (parts.isEmpty()) return {};
    return QStringLiteral(" Incompletos, e por isso não recuperados: ") +
           parts.join(QStringLiteral("; ")) +
           QStringLiteral(" (confira esses no Mercado Pago e no histórico de vendas).");
}

// Entries past the limit: kept in the file set aside, and named.
QString notTakenText(const FileRead& read) {
    // Names the entries left past the limit. When there are more of them than names, the rest are
    // counted: notTaken 5 with 3 names gives "a, b, c e mais 2".
    if (read.notTaken == 0) return {};
    QString names = read.notTakenNames.join(QStringLiteral(", "));
    if (read.notTaken > read.notTakenNames.size())
        names += QStringLiteral(" e mais %1").arg(read.notTaken - read.notTakenNames.size());
    return QStringLiteral(
               " O arquivo tinha mais pendências do que um caixa deixa: foram assumidas só as "
               "primeiras %1, e %2 não foram assumidas (%3).")
        .arg(TillJournal::kMostEntriesTaken)
        .arg(read.notTaken)
        .arg(names);
}

}  // namespace

// What the seller reads about a file that was not taken as it stood.
QString noticeFor(const QString& file, const QString& aside, const FileRead& read) {
    // Picks one of five texts in this order: a link, unreadable with nothing kept, partly
    // unreadable, fully read but cut, and some entries unreadable.
    const QString name = QFileInfo(file).fileName();
    // Checked first because a link's target is never read, so the recovered and broken texts would
    // mean nothing here.
    if (read.why == Unread::Link)
        return QStringLiteral(
                   "O arquivo de pendências do caixa \"%1\" era um atalho para outro arquivo e "
                   "não foi usado; o arquivo para onde ele aponta não foi lido nem alterado. %2 "
                   "%3")
            .arg(name, keptAs(aside), checkAdvice());
    const QString recovered = recoveredText(read.contents);
    const QString broken = fragmentsText(read) + notTakenText(read);
    // The file could not be read, and neither whole items nor fragments or left-over entries came
    // out of it.
    if (read.why != Unread::None && recovered.isEmpty() && broken.isEmpty())
        return QStringLiteral(
                   "As pendências do caixa gravadas em \"%1\" não puderam ser lidas (%2). Nada "
                   "pôde ser recuperado. %3 %4")
            .arg(name, unreadReason(read), keptAs(aside), checkAdvice());
    // The file could not be read but something came out of it. Either the recovered list or the
    // line saying no item was whole fills %3, and broken follows directly after it.
    if (read.why != Unread::None)
        return QStringLiteral(
                   "As pendências do caixa gravadas em \"%1\" não puderam ser lidas por inteiro "
                   "(%2). %3%4 %5 %6")
            .arg(name, unreadReason(read),
                 recovered.isEmpty()
                     ? QStringLiteral("Nenhum item estava inteiro.")
                     : QStringLiteral("Foram recuperados os itens inteiros: ") + recovered +
                           QStringLiteral(", que serão conferidos como os demais."),
                 broken, keptAs(aside), checkAdvice());
    // The file was read and no entry was unreadable, so only the fragments and the entries past
    // the limit in broken tell what was left. Broken may be empty here.
    if (read.unreadEntries == 0)
        return QStringLiteral(
                   "As pendências do caixa gravadas em \"%1\" foram assumidas em "
                   "parte.%2 %3 %4")
            .arg(name, broken, keptAs(aside), checkAdvice());
    // At least one entry could not be read. The count picks the singular or the plural wording,
    // and the recovered text or "nothing more" completes the sentence.
    return QStringLiteral(
               "Parte das pendências do caixa gravadas em \"%1\" não pôde ser lida: %2 %3.%4 %5 "
               "%6")
        .arg(name,
             read.unreadEntries == 1 ? QStringLiteral("1 item ilegível foi deixado de fora")
                                     : QStringLiteral("%1 itens ilegíveis foram deixados de fora")
                                           .arg(read.unreadEntries),
             recovered.isEmpty() ? QStringLiteral("e nada mais havia para recuperar")
                                 : QStringLiteral("e foram recuperados: ") + recovered,
             broken, keptAs(aside), checkAdvice());
}

}  // namespace till_journal_detail

// An empty list gives an empty string. Each hold adds its own phrase, and the customer name is the
// first non-empty name among the holds.
QString TillJournal::holdNotice(const QList<CustomerHold>& holds) {
    if (holds.isEmpty()) return {};
    QStringList what;
    QString name;
    for (const CustomerHold& h : holds) {
        QString one =
            h.debt ? QStringLiteral("um pagamento de dívida") : QStringLiteral("uma venda fiada");
        // The amount is added only when positive and the reference only when non-empty, so a hold
        // with neither reads just "uma venda fiada".
        if (h.amount.isPositive()) one += QStringLiteral(" de ") + h.amount.format();
        if (!h.reference.isEmpty()) one += QStringLiteral(" (referência %1)").arg(h.reference);
        what << one;
        if (name.isEmpty()) name = h.customerName;
    }
    // The first hold alone decides the pronoun for a single hold and the closing action. A list
    // mixing debts and credit sales is therefore worded after its first hold.
    const bool debt = holds.first().debt;
    return QStringLiteral(
               "As pendências do caixa guardavam danificado o registro de %1%2. %3 pode "
               "já estar na conta do cliente: confira a conta antes de %4. Nada foi "
               "enviado.")
        .arg(what.join(QStringLiteral(" e ")),
             name.isEmpty() ? QString() : QStringLiteral(" de ") + name,
             holds.size() > 1 ? QStringLiteral("Cada um")
             : debt           ? QStringLiteral("Ele")
                              : QStringLiteral("Ela"),
             debt ? QStringLiteral("receber outro pagamento deste cliente")
                  : QStringLiteral("salvar outra venda fiada para este cliente"));
}
