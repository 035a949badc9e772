#pragma once

#include <qcoro/qcorofwd.h>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "utils/money.h"

class QJsonObject;
class QJsonValue;
class QLockFile;
namespace till_journal_detail {
struct FileRead;
}

// What this till must settle with the backend or the payment provider later:
// the draft sales it created and has not finished or cancelled, the sale
// creations whose answer never came, the PIX payments shown to customers that
// no finished sale carries yet, a credit sale whose outcome is unknown and
// the debt payments sent and not yet seen recorded.
// Kept on disk (owner-only) beside the preference file, so that a cart
// change, a sign-out or a killed program forgets none of it.
//
// One company, several tills: every running till (a window of the program,
// on this computer or another sharing the folder) keeps its own file,
// "<journal>.<till>.json", and holds the lock "<journal>.<till>.lock" while it
// runs. A till never takes nor writes the file of a till whose lock is
// held: what another window is still doing is never settled here. It only
// reads it (elsewhere()), so that money is not sent again for a customer
// or a cart that window is still settling. The file of a
// till that is gone (closed, killed) is taken over by the next till that
// reads its journal, under that till's lock; so is "<journal>.json", the one
// file of earlier versions. A till takes over only while it holds the
// company's "<journal>.takeover.lock", and takes every gone till's file at
// once: a till killed after writing what it took and before removing it
// leaves the entries in two files, and one till takes both, each entry once
// (known by draft id, attempt reference and PIX id). A gone till's lock that
// holds no readable owner (empty, garbled, a link) is judged by whether a
// running program still holds it locked; one that cannot be judged is told
// to the seller, never passed over in silence.
//
// A file that does not read (damaged, cut, empty, unreadable, too large,
// another version, a link in place of the file) is never overwritten nor
// read as empty: it is moved aside under a name with the time, what could be
// read from it is kept (from a damaged one, each entry still whole), and the
// seller is told (takeNotices()).
//
// Amounts are Money, kept in the file as whole cents. Every change is
// written at once: what is not on disk is what a crash forgets.
class TillJournal {
public:
    // `filePath` empty: kept in memory only.
    explicit TillJournal(QString filePath = {});
    ~TillJournal();
    TillJournal(const TillJournal&) = delete;
    TillJournal& operator=(const TillJournal&) = delete;

    // The journal of the signed-in company, beside the preference file.
    static TillJournal& forCompany(qint64 companyId);
    // Forgets the journals forCompany opened (tests that move the preference file).
    static void resetShared();

    // A file larger than this is not a journal this program wrote: it is set
    // aside unread.
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
    // The version of the file this program writes and reads.
    static constexpr int kVersion = 1;
    // A till leaves a few entries to settle: a file that holds more than
    // this many is no till's work. Those that hold money are taken first
    // (paid PIX before all, PIX only shown last but for drafts), the file is
    // kept aside whole, and the rest are named to the seller as not taken.
    static constexpr int kMostEntriesTaken = 1000;

    // The company's journal as given; this till's own file is tillFilePath().
    const QString& filePath() const { return m_path; }
    QString tillFilePath() const;
    // This running till's identity (the middle of its file's name).
    const QString& tillId() const { return m_tillId; }

    // False when the last write failed (the disk, the folder's rights) or
    // this till could not take its lock: changes live in memory only.
    bool lastWriteOk() const { return m_writeOk; }
    // Tries again (the folder may have been fixed) and says whether changes
    // now reach the disk. Asked before a sale that would need the journal.
    bool checkWritable();

    // What the seller must be told about this journal: a file set aside and
    // what was recovered from it, a link refused, a journal that cannot be
    // written. Each text once; the sales screen shows them.
    QStringList takeNotices();
    bool hasNotices() const { return !m_notices.isEmpty(); }

    // Takes over the files of tills that are gone. Every reader below does
    // it first, so settlement sees this till's entries and those of tills
    // that are gone, never those of a till still running.
    void adoptGoneTills();

    // The same, with the files read on a worker thread: the caller's thread
    // only merges what was read. Awaited where the till starts and before a
    // sale; meanwhile the readers above take nothing over. Another till's
    // take-over in progress is waited for here only, never by the readers,
    // and told to the seller.
    QCoro::Task<void> takeOverGoneTills();
    // A take-over reads on a worker now (the seller may be told to wait).
    bool takingOver() const { return m_takingOver != nullptr; }
    // How often this journal waited for another till's take-over to end.
    int takeOverWaits() const { return m_takeOverWaits; }

    // The lock a till holds while it takes over the files of gone tills.
    QString takeOverLockPath() const;

    // The clock that names set-aside files and dates a PIX shown (tests fix it).
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // --- Draft sales created by create_sale.php, not yet settled. ---------
    const QList<qint64>& drafts();
    void addDraft(qint64 saleId);
    void removeDraft(qint64 saleId);
    // Cash handed over for a draft, written before its finish leaves: a
    // program stopped before the seller saw the sale done tells at the next
    // start that the change may still be owed. It lives as long as the draft.
    struct CashTaken {
        qint64 saleId = 0;
        Money paid;
        Money change;
    };
    void cashTaken(const CashTaken& cash);
    std::optional<CashTaken> cashTakenFor(qint64 saleId);

    // --- A create_sale.php sent whose answer told nothing. ---------------
    struct Line {
        qint64 productId = 0;
        double quantity = 0;
        bool operator==(const Line&) const = default;
    };
    struct UnknownCreate {
        qint64 userId = 0;
        Money finalAmount;
        QList<Line> lines;
        // This till's reference of the attempt, carried in the draft's notes.
        QString reference{};
        QDateTime sentAt{};  // UTC
        // Reads made past the grace that did not find its draft: the
        // creation is watched for until late_watch says it may end.
        int laterReads = 0;
        // The draft its answer named; 0 while no answer came. Kept until the
        // copies a request delivered twice may have made were looked for.
        qint64 createdId = 0;
        // The same attempt, however often it was looked for or answered.
        bool operator==(const UnknownCreate& other) const;
    };
    const QList<UnknownCreate>& unknownCreates();
    void addUnknownCreate(const UnknownCreate& create);
    void removeUnknownCreate(const UnknownCreate& create);

    // --- PIX payments shown to a customer. --------------------------------
    struct Pix {
        QString paymentId;
        QString code;  // the copy-and-paste code shown, to show it again
        Money amount;
        QString reference;  // the sale it was made for
        bool approved = false;
        QDateTime shownAt;  // UTC
    };
    const QList<Pix>& pix();
    std::optional<Pix> findPix(const QString& paymentId);
    void pixShown(const QString& paymentId, const QString& code, Money amount,
                  const QString& reference);
    void pixApproved(const QString& paymentId, Money amount, const QString& reference);
    // A finished sale carries it, or the provider says it can never be paid.
    void forgetPix(const QString& paymentId);
    QList<Pix> approvedPix();
    // Shown and not seen approved: the customer may still pay them.
    QList<Pix> unapprovedPix();

    // --- A credit sale sent whose answer told nothing. --------------------
    struct UnconfirmedCredit {
        qint64 customerId = 0;
        Money finalAmount;
        QString notes;     // with the attempt's reference: what tells two apart
        QDateTime sentAt;  // UTC
        // The sale the backend saved it as, once known (answered or read
        // back); 0 while the outcome is unknown. Kept until the seller saw it.
        qint64 savedId = 0;
        // Its seller was told it turned up after being given up: it is not
        // told again at a start, and stays only so that the customer's next
        // credit sale asks whether its cart is that same purchase.
        bool told = false;
        // The same attempt: one customer, amount, notes and second sent.
        bool sameAttempt(const UnconfirmedCredit& other) const;
    };
    // The oldest kept for the customer (a gone till's may sit beside this
    // till's): each is looked for and settled on its own.
    std::optional<UnconfirmedCredit> unconfirmedCredit(qint64 customerId);
    void setUnconfirmedCredit(const UnconfirmedCredit& credit);
    // Settles that attempt only; another of the same customer stays.
    void clearUnconfirmedCredit(const UnconfirmedCredit& credit);
    // A credit sale read past the grace and not found: the seller was told it
    // was not recorded. Its request may still reach the backend; once the
    // seller saved that sale again (`resent`), a late one is a second debt.
    // Kept until the checkout's watch ends it (a day and a number of reads).
    struct GivenUpCredit {
        UnconfirmedCredit sent;
        bool resent = false;
        // Reads since it was given up that did not find it.
        int laterReads = 0;
        // Not given up: the request was delivered twice and the copy's
        // cancel did not go through. It is cancelled at later reads until
        // that is done, or named with what to do.
        bool twin = false;
    };
    static constexpr qint64 kGivenUpCreditHorizonSecs = 24 * 3600;
    // Moves the attempt from the unconfirmed to the given up.
    void giveUpCredit(const UnconfirmedCredit& credit);
    QList<GivenUpCredit> givenUpCredits(qint64 customerId);
    // A credit sale of the customer was saved: the given-up ones of that
    // amount were sent again.
    void creditResent(qint64 customerId, Money finalAmount);
    void forgetGivenUpCredit(const UnconfirmedCredit& credit);
    // A given-up credit sale never saved again turned up, and the seller was
    // told: it is the purchase's record. In one write it is known, the other
    // given-up attempts at that purchase count as sent again, and it stays
    // as an answered attempt, told, until that customer's next credit cart
    // has been asked about (creditShown): a cart rung again after a stop
    // is asked whether it is that purchase, never saved twice unasked.
    void givenUpTurnedUp(const UnconfirmedCredit& credit, qint64 saleId);
    // A copy the backend made of the answered attempt (the request delivered
    // twice) could not be cancelled: the watch tries again at every press
    // and start (a GivenUpCredit sent again, marked `twin`).
    void twinLeftOpen(const UnconfirmedCredit& credit);

    // Credit sales this till saw saved: an older twin of a lost one is not it.
    bool knowsCreditSale(qint64 saleId);
    void addKnownCreditSale(qint64 saleId);

    // --- Debt payments sent, until a read of the customer's purchases ---
    // --- shows the record that carries their reference.              ---
    // (Kept and read in till_journal_debt.cpp.)
    struct DebtPayment {
        qint64 customerId = 0;
        QString customerName;  // to name the customer at the next start
        QList<qint64> saleIds;
        Money amount;
        QString method;     // the payment method's code
        QString notes;      // as sent: the seller's text and the reference
        QString reference;  // this till's reference of the attempt
        QDateTime sentAt;   // UTC
        // Read past the grace without its record: the seller was told it was
        // not recorded. It is still looked for at later reads, for a day and
        // at least kDebtWatchReads reads, in case it arrives late.
        bool givenUp = false;
        bool resent = false;  // another payment of the customer was sent since
        int readsSince = 0;   // reads made since it was given up
        // Its fate is known and the seller has not yet acknowledged it: the
        // entry stays, and is told again at the next start, until the seller
        // has seen it (a dialog's "Entendi", a message shown). `Shown`:
        // recorded and seen, kept only until the customer's purchases were
        // read for copies of it (the request delivered twice).
        enum class Found { Nothing, Recorded, NotRecorded, ArrivedLate, Shown };
        Found found = Found::Nothing;
    };
    static constexpr int kDebtWatchReads = 10;
    // The customer's, oldest first; customerId 0: every customer's.
    QList<DebtPayment> debtPayments(qint64 customerId = 0);
    // An attempt's steps, one write each, by its reference:
    // written before it leaves (the customer's given-up payments still
    // watched count as paid again, in the same write);
    void debtSending(const DebtPayment& payment);
    // its fate found by a read (or answered: Recorded), or seen (Shown), or
    // its "not recorded" told (Nothing: watched on quietly);
    void debtFound(const QString& reference, DebtPayment::Found found);
    // read past the grace without its record: given up, told not recorded;
    void debtGivenUp(const QString& reference);
    // one more read since it was given up that did not find it;
    void debtLookedFor(const QString& reference);
    // its send time later than `now` (the clock was put back): now;
    void debtSentAt(const QString& reference, const QDateTime& now);
    // settled and seen: it leaves.
    void debtSettled(const QString& reference);
    // Kept by its reference: replaces the entry of that reference or adds it
    // (a journal set up as an earlier run left it).
    void putDebtPayment(const DebtPayment& payment);

    // --- Customers held by an entry the journal could not take. ----------
    // A credit sale or debt payment whose entry was damaged (its reference
    // cut short) but still names its customer: it may have been recorded,
    // and no read can find it by a reference it no longer has. That
    // customer's next one of the same kind waits until the seller says the
    // customer's account was checked.
    struct CustomerHold {
        qint64 customerId = 0;
        QString customerName;  // as the entry gave it; may be empty
        Money amount;          // as the entry gave it; zero when unknown
        bool debt = false;     // a debt payment; otherwise a credit sale
        QString reference;     // what is left of it, for the seller to look up
        bool operator==(const CustomerHold&) const = default;
    };
    // The customer's holds of that kind.
    QList<CustomerHold> holds(qint64 customerId, bool debt);
    // The seller checked the account: that customer's holds of that kind end.
    void holdChecked(qint64 customerId, bool debt);
    // What the seller reads before that customer's next one: customer,
    // amount and what is left of the reference (till_journal_notice.cpp).
    static QString holdNotice(const QList<CustomerHold>& holds);

    // --- Sales cancelled from the sales history. ---------------------------
    // Written before cancel_sale.php leaves and kept until the seller has
    // read how it ended: a program stopped in between tells at the next
    // start whether the sale was cancelled, and which PIX to hand back.
    struct SaleCancel {
        qint64 saleId = 0;
        Money pixToRefund;  // PIX paid on the provider page that the sale carries
        bool stockLowered = false;
        // The backend answered that it is cancelled: told so even when the
        // start cannot read the sale.
        bool answered = false;
        bool operator==(const SaleCancel&) const = default;
    };
    QList<SaleCancel> cancels();
    void cancelSending(const SaleCancel& cancel);
    void cancelAnswered(qint64 saleId);
    // The seller read the outcome (on the history, or in the start's notice).
    void cancelShown(qint64 saleId);
    // Sent by this run: a start that looks later leaves it to its screen.
    bool cancelSentThisRun(qint64 saleId) const;

    bool isEmpty();

    // --- An attempt's life, one write per step. ----------------------------
    // Each money request is written before it leaves (addUnknownCreate,
    // setUnconfirmedCredit, putDebtPayment, pixShown, addDraft) and leaves
    // the journal only once its seller has seen how it ended: a program
    // stopped at any step in between finds it at the next start, with what
    // its answer said, and tells the seller before anything is sold again.
    //
    // create_sale.php answered: its draft is kept and the attempt stays,
    // answered, until its copies (a request delivered twice) were looked for.
    void createAnswered(const UnknownCreate& create, qint64 saleId);
    // The copies were looked for (or it was refused): the attempt ends.
    void createSettled(const UnknownCreate& create) { removeUnknownCreate(create); }
    // finish_sale.php went through: the PIX the sale carries are no longer
    // the till's to offer, in the same write that keeps the draft as the
    // proof of the sale until the seller has been told (saleShown).
    void saleFinished(qint64 saleId, const QStringList& carriedPix);
    void saleShown(qint64 saleId) { removeDraft(saleId); }
    // The seller was told and the cart is done with: every finished sale
    // whose rest it held (restCharged) leaves with it, in one write.
    void cartSettled(qint64 saleId);
    // A finished sale the seller says the cart holds, with more: only the
    // rest is charged. Its draft stays, the proof of that purchase, until a
    // sale of this till has been shown, so that a program stopped before
    // asks again whether a cart rung anew is that purchase; in this run it
    // is not asked about again.
    void restCharged(qint64 saleId);
    // The drafts a press settles: all but those whose rest is being charged.
    QList<qint64> draftsToSettle();
    // Whether the attempt of `reference` was written by this run (this
    // object): a press made before the till's start had looked settles its
    // own attempt, which is no earlier run's to tell.
    bool writtenThisRun(const QString& reference) const;
    // A credit sale answered or found saved: the sale is known (an older twin
    // of a later lost one is not it) and the entry stays, answered, until
    // the seller has seen it (creditShown).
    void creditAnswered(const UnconfirmedCredit& credit, qint64 saleId);
    void creditShown(const UnconfirmedCredit& credit) { clearUnconfirmedCredit(credit); }
    // The seller pressed "Entendi" on the start's notice that named these
    // sales finished and these credit sales saved: they leave the journal,
    // in one write, never told or asked about again.
    void findingsAcknowledged(const QList<qint64>& finishedSales,
                              const QList<UnconfirmedCredit>& savedCredits);
    // The credit sales answered in an earlier run whose seller never saw them.
    QList<UnconfirmedCredit> answeredCredits();

    // --- The watch over requests whose answer was lost. -------------------
    // Every attempt of every customer whose outcome is unknown, and every
    // one given up, oldest first.
    QList<UnconfirmedCredit> unconfirmedCredits();
    QList<GivenUpCredit> givenUpCredits();
    // One more read past the grace missed it.
    void lookedForCreate(const UnknownCreate& create);
    void lookedForGivenUpCredit(const UnconfirmedCredit& credit);
    // A send time later than `now` (the clock was put back) becomes `now`,
    // so the grace counts from the present instead of blocking for as long
    // as the clock moved. True when something changed.
    bool clampFutureTimes(const QDateTime& now);

    // What one file held (the parts above).
    struct Contents {
        QList<qint64> drafts;
        QList<UnknownCreate> unknownCreates;
        QList<Pix> pix;
        QList<UnconfirmedCredit> credits;
        QList<qint64> knownCredit;
        QList<GivenUpCredit> givenUp{};
        QList<DebtPayment> debtPayments{};
        QList<CashTaken> cash{};
        QList<CustomerHold> holds{};
        QList<SaleCancel> cancels{};
    };

    // --- The folder: every window's attempts. -------------------------------
    // The folder is the till's memory, not one file: before money is sent for
    // a customer or a cart, what every other window of the folder keeps is
    // looked at too. A running window's file is only read, never taken nor
    // written; it stays that window's to settle.
    struct Elsewhere {
        // How the seller knows the window that keeps it: "o caixa aberto às
        // 10:32".
        QString window;
        Contents contents;
    };
    // Every other window's file of the folder, as it stands now.
    QList<Elsewhere> elsewhere();
    // Another window's credit sales of the customer that its seller has not
    // seen end, and its debt payments of the customer not yet settled, with
    // the window that keeps each; none this run already looked at.
    QList<QPair<QString, UnconfirmedCredit>> creditsElsewhere(qint64 customerId);
    // A press ended with its outcome shown (a sale finished or saved, a
    // payment recorded, a cart cleared as a purchase already paid): the
    // records whose sales and payments were all looked at leave the folder.
    void saleSettled();
    // That attempt is known here only from a record of its taking: the
    // window that took it no longer keeps it (settled there, or gone).
    bool creditKnownOnlyByRecord(const UnconfirmedCredit& credit);
    QList<QPair<QString, DebtPayment>> debtPaymentsElsewhere(qint64 customerId);
    // A record told here holds that sale or payment (by the key that
    // lookedAtElsewhere takes): it was a window's that closed unfinished.
    bool heldByRecord(const QString& key) const;
    // As creditKnownOnlyByRecord, for a debt payment.
    bool debtPaymentKnownOnlyByRecord(const DebtPayment& payment);
    // Another window's drafts (a sale it may have finished and not shown),
    // with the window; none this run already asked about.
    QList<QPair<QString, qint64>> draftsElsewhere();
    // Another window's PIX shown to a customer and in no finished sale
    // (paid or not yet known), with the window; none this run told of.
    QList<QPair<QString, Pix>> pixElsewhere();
    // The seller of this window has been told of another window's attempt
    // (its reference, or "venda #id"): in this run it is not held for again.
    // Kept in memory only: after a restart it is looked at again.
    void lookedAtElsewhere(const QString& key);

    // --- Entries taken over from a window that left. ------------------------
    // A till that takes over the file of a window that left while it ran
    // (not one found at its own first look: a restart takes its earlier
    // run's file) first leaves a record in the folder
    // ("<journal>.assumido.<id>.json"): which window took which entries. Every other window's
    // seller is told of it at its next start or press until one of them acknowledges it
    // ("Entendi"), so the window that comes back learns that its entries were taken and by whom;
    // the taker's own seller is told once.
    struct TakenNotice {
        QString record;  // the record's file
        QString text;    // what the seller reads
        bool ours = false;
        QString window{};                    // the window that took them
        QList<qint64> drafts{};              // the sales it took, finished or not
        QList<UnconfirmedCredit> credits{};  // the credit sales it took, unsettled
        QList<DebtPayment> debts{};          // the debt payments it took, unsettled
    };
    // `atStart`: this till's own taking over is not told, as the start tells
    // what it took as this till's (a till restarted after a kill takes its
    // own earlier file); one taken at a press is told once.
    QList<TakenNotice> takenOverNotices(bool atStart);
    // The seller closed the notice: a record told to another window than
    // its taker leaves the folder.
    void takenOverTold(const QList<TakenNotice>& told);
    // A PIX this run took over from a window that left: its customer was
    // that window's, so it is offered only to a cart of its very amount.
    bool pixTakenOver(const QString& paymentId) const { return m_takenPix.contains(paymentId); }
    // What the seller reads of `contents`, entry by entry (one line each).
    static QStringList describe(const Contents& contents);
    // The debt payments' part of the file (till_journal_debt.cpp): one entry
    // read into `into` (false: not this program's), all of them written.
    static bool readDebtPayment(const QJsonValue& value, Contents& into);
    static void writeDebtPayments(const QList<DebtPayment>& payments, QJsonObject& root);

private:
    struct HeldFile;
    void lockThisTill();
    QStringList goneTillFiles() const;
    QStringList filesToTake() const;
    std::shared_ptr<HeldFile> lockGoneFile(const QString& file);
    void take(const std::shared_ptr<HeldFile>& held, till_journal_detail::FileRead& read);
    void absorb(const Contents& found);
    void tellUnjudged(const QString& file, const QString& why);
    void tellTakeOverBusy();
    void save();
    bool writeOwnFile(const QByteArray& bytes);
    QString setAside(const QString& file);
    void tell(const QString& text);
    void tellUnwritable();
    void adoptDebtPayments(const QList<DebtPayment>& found);
    DebtPayment* debtEntry(const QString& reference);
    void recordTaking(const QString& file, const Contents& found);
    // The till of that id (a record's taker) is running now.
    bool takerRunning(const QString& tillId) const;
    void holdFrom(const TakenNotice& notice);
    void dropSettledRecords();
    QString windowOf(const QString& journalFile) const;

    QString m_path;
    QString m_tillId;
    std::unique_ptr<QLockFile> m_lock;
    // Files of gone tills taken over but not yet removed: their lock stays
    // held until this till's own file carries their entries.
    QList<std::shared_ptr<HeldFile>> m_held;
    bool m_writeOk = true;
    bool m_toldUnwritable = false;
    QStringList m_notices;
    // Files of gone tills whose lock could not be judged, told once each.
    QStringList m_toldUnjudged;
    // Set while a take-over reads on a worker; it ends when that one does.
    struct TakeOver;
    std::shared_ptr<TakeOver> m_takingOver;
    // Another till was taking over at the last try: told once until it ends.
    bool m_toldTakeOverBusy = false;
    int m_takeOverWaits = 0;
    // Gone with this journal: a take-over that outlives it touches nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::function<QDateTime()> m_now;
    QList<qint64> m_drafts;
    // Not written: after a stop the question is asked again.
    QList<qint64> m_restOf;
    QStringList m_writtenThisRun;
    QList<UnknownCreate> m_unknownCreates;
    QList<Pix> m_pix;
    QList<UnconfirmedCredit> m_credits;
    QList<qint64> m_knownCredit;
    QList<GivenUpCredit> m_givenUp;
    QList<DebtPayment> m_debtPayments;
    // Other windows' attempts this window's seller was told of, this run.
    QStringList m_lookedAtElsewhere;
    // Records of this till's own taking over, told to its seller this run.
    QStringList m_toldTaken;
    // Drafts another window took from a window that left, as a record told
    // here named them: a cart rung here again is asked about them this run.
    QList<QPair<QString, qint64>> m_toldDrafts;
    QList<QPair<QString, UnconfirmedCredit>> m_toldCredits;
    QList<QPair<QString, DebtPayment>> m_toldDebts;
    // Records told here whose sales and payments are held: each with the
    // keys (as lookedAtElsewhere takes them) still to be looked at.
    QHash<QString, QStringList> m_recordHolds;
    QStringList m_takenPix;
    // This till has looked for gone tills' files before: what it takes now
    // was left by a window that went while it ran (not by its own run before
    // a restart).
    bool m_lookedAtFolder = false;
    bool m_recordTakes = false;
    QList<CashTaken> m_cash;
    QList<CustomerHold> m_holds;
    QList<SaleCancel> m_cancels;
};
