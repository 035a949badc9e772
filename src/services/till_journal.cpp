#include "services/till_journal.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <memory>

#include "services/preference_store.h"

namespace {

// Enough to tell a lost credit sale from an older twin; older ones are
// long settled or long forgotten by the seller.
constexpr int kKnownCreditSales = 200;

constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// By file: a preference file moved elsewhere (another user, a test) is another till.
QHash<QString, std::shared_ptr<TillJournal>>& sharedJournals() {
    static QHash<QString, std::shared_ptr<TillJournal>> journals;
    return journals;
}

QJsonArray linesJson(const QList<TillJournal::Line>& lines) {
    QJsonArray list;
    for (const TillJournal::Line& l : lines)
        list.append(QJsonArray{double(l.productId), l.quantity});
    return list;
}

QList<TillJournal::Line> linesFrom(const QJsonArray& list) {
    QList<TillJournal::Line> lines;
    for (const QJsonValue& v : list) {
        const QJsonArray pair = v.toArray();
        lines.append({qint64(pair.at(0).toDouble()), pair.at(1).toDouble()});
    }
    return lines;
}

QString utcText(const QDateTime& when) {
    return when.toUTC().toString(Qt::ISODate);
}
QDateTime utcFrom(const QJsonValue& v) {
    return QDateTime::fromString(v.toString(), Qt::ISODate).toUTC();
}

}  // namespace

TillJournal::TillJournal(QString filePath) : m_path(std::move(filePath)) {
    load();
}

TillJournal& TillJournal::forCompany(qint64 companyId) {
    const QString folder = QFileInfo(PreferenceStore::instance().filePath()).absolutePath();
    const QString path = folder + QStringLiteral("/caixa-%1.json").arg(companyId);
    std::shared_ptr<TillJournal>& journal = sharedJournals()[path];
    if (!journal) journal = std::make_shared<TillJournal>(path);
    return *journal;
}

void TillJournal::resetShared() {
    sharedJournals().clear();
}

void TillJournal::load() {
    if (m_path.isEmpty()) return;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    for (const QJsonValue& v : root.value(QLatin1String("drafts")).toArray())
        m_drafts.append(qint64(v.toDouble()));
    for (const QJsonValue& v : root.value(QLatin1String("unknown_creates")).toArray()) {
        const QJsonObject o = v.toObject();
        m_unknownCreates.append({qint64(o.value(QLatin1String("user_id")).toDouble()),
                                 qint64(o.value(QLatin1String("cents")).toDouble()),
                                 linesFrom(o.value(QLatin1String("lines")).toArray()),
                                 o.value(QLatin1String("reference")).toString(),
                                 utcFrom(o.value(QLatin1String("sent_at")))});
    }
    for (const QJsonValue& v : root.value(QLatin1String("pix")).toArray()) {
        const QJsonObject o = v.toObject();
        Pix p;
        p.paymentId = o.value(QLatin1String("id")).toString();
        p.code = o.value(QLatin1String("code")).toString();
        p.cents = qint64(o.value(QLatin1String("cents")).toDouble());
        p.reference = o.value(QLatin1String("reference")).toString();
        p.approved = o.value(QLatin1String("approved")).toBool();
        p.shownAt = utcFrom(o.value(QLatin1String("shown_at")));
        if (!p.paymentId.isEmpty()) m_pix.append(p);
    }
    for (const QJsonValue& v : root.value(QLatin1String("unconfirmed_credit")).toArray()) {
        const QJsonObject o = v.toObject();
        m_credits.append({qint64(o.value(QLatin1String("customer_id")).toDouble()),
                          qint64(o.value(QLatin1String("cents")).toDouble()),
                          o.value(QLatin1String("notes")).toString(),
                          utcFrom(o.value(QLatin1String("sent_at")))});
    }
    for (const QJsonValue& v : root.value(QLatin1String("known_credit")).toArray())
        m_knownCredit.append(qint64(v.toDouble()));
}

void TillJournal::save() {
    if (m_path.isEmpty()) return;
    QJsonArray drafts;
    for (qint64 id : std::as_const(m_drafts)) drafts.append(double(id));
    QJsonArray creates;
    for (const UnknownCreate& c : std::as_const(m_unknownCreates))
        creates.append(QJsonObject{{QStringLiteral("user_id"), double(c.userId)},
                                   {QStringLiteral("cents"), double(c.finalCents)},
                                   {QStringLiteral("lines"), linesJson(c.lines)},
                                   {QStringLiteral("reference"), c.reference},
                                   {QStringLiteral("sent_at"), utcText(c.sentAt)}});
    QJsonArray pix;
    for (const Pix& p : std::as_const(m_pix))
        pix.append(QJsonObject{{QStringLiteral("id"), p.paymentId},
                               {QStringLiteral("code"), p.code},
                               {QStringLiteral("cents"), double(p.cents)},
                               {QStringLiteral("reference"), p.reference},
                               {QStringLiteral("approved"), p.approved},
                               {QStringLiteral("shown_at"), utcText(p.shownAt)}});
    QJsonArray credits;
    for (const UnconfirmedCredit& c : std::as_const(m_credits))
        credits.append(QJsonObject{{QStringLiteral("customer_id"), double(c.customerId)},
                                   {QStringLiteral("cents"), double(c.finalCents)},
                                   {QStringLiteral("notes"), c.notes},
                                   {QStringLiteral("sent_at"), utcText(c.sentAt)}});
    QJsonArray known;
    for (qint64 id : std::as_const(m_knownCredit)) known.append(double(id));
    const QJsonObject root{{QStringLiteral("drafts"), drafts},
                           {QStringLiteral("unknown_creates"), creates},
                           {QStringLiteral("pix"), pix},
                           {QStringLiteral("unconfirmed_credit"), credits},
                           {QStringLiteral("known_credit"), known}};

    const QFileInfo info(m_path);
    QDir().mkpath(info.absolutePath());
    QSaveFile file(m_path);
    m_writeOk = file.open(QIODevice::WriteOnly);
    if (m_writeOk) {
        // Payment ids and codes are the shop's business: this user only.
        file.setPermissions(kOwnerOnly);
        file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
        m_writeOk = file.commit();
    }
    if (m_writeOk)
        QFile::setPermissions(m_path, kOwnerOnly);
    else
        qWarning().noquote() << "❌ [TILL] Não foi possível gravar as pendências do caixa em"
                             << m_path;
}

void TillJournal::addDraft(qint64 saleId) {
    if (m_drafts.contains(saleId)) return;
    m_drafts.append(saleId);
    save();
}

void TillJournal::removeDraft(qint64 saleId) {
    if (m_drafts.removeAll(saleId) > 0) save();
}

void TillJournal::addUnknownCreate(const UnknownCreate& create) {
    m_unknownCreates.append(create);
    save();
}

void TillJournal::removeUnknownCreate(const UnknownCreate& create) {
    const qsizetype at = m_unknownCreates.indexOf(create);
    if (at < 0) return;
    m_unknownCreates.removeAt(at);
    save();
}

std::optional<TillJournal::Pix> TillJournal::findPix(const QString& paymentId) const {
    for (const Pix& p : m_pix)
        if (p.paymentId == paymentId) return p;
    return std::nullopt;
}

void TillJournal::pixShown(const QString& paymentId, const QString& code, qint64 cents,
                           const QString& reference) {
    if (paymentId.isEmpty() || findPix(paymentId)) return;
    m_pix.append({paymentId, code, cents, reference, false, QDateTime::currentDateTimeUtc()});
    save();
}

void TillJournal::pixApproved(const QString& paymentId, qint64 cents, const QString& reference) {
    if (paymentId.isEmpty()) return;
    for (Pix& p : m_pix) {
        if (p.paymentId != paymentId) continue;
        if (p.approved && p.cents == cents) return;
        p.approved = true;
        p.cents = cents;
        save();
        return;
    }
    m_pix.append({paymentId, QString(), cents, reference, true, QDateTime::currentDateTimeUtc()});
    save();
}

void TillJournal::forgetPix(const QString& paymentId) {
    const qsizetype before = m_pix.size();
    m_pix.removeIf([&](const Pix& p) { return p.paymentId == paymentId; });
    if (m_pix.size() != before) save();
}

QList<TillJournal::Pix> TillJournal::approvedPix() const {
    QList<Pix> list;
    for (const Pix& p : m_pix)
        if (p.approved) list.append(p);
    return list;
}

QList<TillJournal::Pix> TillJournal::unapprovedPix() const {
    QList<Pix> list;
    for (const Pix& p : m_pix)
        if (!p.approved) list.append(p);
    return list;
}

std::optional<TillJournal::UnconfirmedCredit> TillJournal::unconfirmedCredit(
    qint64 customerId) const {
    for (const UnconfirmedCredit& c : m_credits)
        if (c.customerId == customerId) return c;
    return std::nullopt;
}

void TillJournal::setUnconfirmedCredit(const UnconfirmedCredit& credit) {
    m_credits.removeIf(
        [&](const UnconfirmedCredit& c) { return c.customerId == credit.customerId; });
    m_credits.append(credit);
    save();
}

void TillJournal::clearUnconfirmedCredit(qint64 customerId) {
    const qsizetype before = m_credits.size();
    m_credits.removeIf([&](const UnconfirmedCredit& c) { return c.customerId == customerId; });
    if (m_credits.size() != before) save();
}

void TillJournal::addKnownCreditSale(qint64 saleId) {
    if (saleId <= 0 || m_knownCredit.contains(saleId)) return;
    m_knownCredit.append(saleId);
    while (m_knownCredit.size() > kKnownCreditSales) m_knownCredit.removeFirst();
    save();
}

bool TillJournal::isEmpty() const {
    return m_drafts.isEmpty() && m_unknownCreates.isEmpty() && m_pix.isEmpty() &&
           m_credits.isEmpty();
}
