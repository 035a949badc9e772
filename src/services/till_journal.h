#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// What this till must settle with the backend or the payment provider later:
// the draft sales it created and has not finished or cancelled, the sale
// creations whose answer never came, the PIX payments shown to customers that
// no finished sale carries yet, and a credit sale whose outcome is unknown.
// Kept in a small file of the program's own (owner-only), one per company, so
// that a cart change, a sign-out or a killed program forgets none of it.
//
// Amounts are whole cents. Every change is written at once: what is not on
// disk is what a crash forgets.
class TillJournal {
public:
    // `filePath` empty: kept in memory only.
    explicit TillJournal(QString filePath = {});

    // The journal of the signed-in company, beside the preference file.
    static TillJournal& forCompany(qint64 companyId);
    // Forgets the journals forCompany opened (tests that move the preference file).
    static void resetShared();

    const QString& filePath() const { return m_path; }
    // False when the last write failed (the disk, the folder's rights).
    bool lastWriteOk() const { return m_writeOk; }

    // --- Draft sales created by create_sale.php, not yet settled. ---------
    const QList<qint64>& drafts() const { return m_drafts; }
    void addDraft(qint64 saleId);
    void removeDraft(qint64 saleId);

    // --- A create_sale.php sent whose answer told nothing. ---------------
    struct Line {
        qint64 productId = 0;
        double quantity = 0;
        bool operator==(const Line&) const = default;
    };
    struct UnknownCreate {
        qint64 userId = 0;
        qint64 finalCents = 0;
        QList<Line> lines;
        // This till's reference of the attempt, carried in the draft's notes.
        QString reference{};
        QDateTime sentAt{};  // UTC
        bool operator==(const UnknownCreate&) const = default;
    };
    const QList<UnknownCreate>& unknownCreates() const { return m_unknownCreates; }
    void addUnknownCreate(const UnknownCreate& create);
    void removeUnknownCreate(const UnknownCreate& create);

    // --- PIX payments shown to a customer. --------------------------------
    struct Pix {
        QString paymentId;
        QString code;  // the copy-and-paste code shown, to show it again
        qint64 cents = 0;
        QString reference;  // the sale it was made for
        bool approved = false;
        QDateTime shownAt;  // UTC
    };
    const QList<Pix>& pix() const { return m_pix; }
    std::optional<Pix> findPix(const QString& paymentId) const;
    void pixShown(const QString& paymentId, const QString& code, qint64 cents,
                  const QString& reference);
    void pixApproved(const QString& paymentId, qint64 cents, const QString& reference);
    // A finished sale carries it, or the provider says it can never be paid.
    void forgetPix(const QString& paymentId);
    QList<Pix> approvedPix() const;
    // Shown and not seen approved: the customer may still pay them.
    QList<Pix> unapprovedPix() const;

    // --- A credit sale sent whose answer told nothing. --------------------
    struct UnconfirmedCredit {
        qint64 customerId = 0;
        qint64 finalCents = 0;
        QString notes;
        QDateTime sentAt;  // UTC
    };
    std::optional<UnconfirmedCredit> unconfirmedCredit(qint64 customerId) const;
    void setUnconfirmedCredit(const UnconfirmedCredit& credit);
    void clearUnconfirmedCredit(qint64 customerId);
    // Credit sales this till saw saved: an older twin of a lost one is not it.
    bool knowsCreditSale(qint64 saleId) const { return m_knownCredit.contains(saleId); }
    void addKnownCreditSale(qint64 saleId);

    bool isEmpty() const;

private:
    void load();
    void save();

    QString m_path;
    bool m_writeOk = true;
    QList<qint64> m_drafts;
    QList<UnknownCreate> m_unknownCreates;
    QList<Pix> m_pix;
    QList<UnconfirmedCredit> m_credits;
    QList<qint64> m_knownCredit;
};
