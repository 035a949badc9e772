/*
 * Sets up the process-wide state a session test reads, and tears it down afterwards. The
 * constructor installs a PreferenceStore singleton that keeps an ini file in the fixture's own
 * temporary directory and shares the fake credential store. It then resets SettingsService and
 * builds a TransportUnderTest on the fake backend. The destructor drops the transport first, then
 * the store, and resets settings once more. storeSession writes preference keys, but puts the
 * token straight into the credential store's entries.
 */
#include "session_fixture.h"

#include <QDateTime>

#include "services/preference_store.h"
#include "services/settings_service.h"
#include "utils/date_time.h"

SessionFixture::SessionFixture() : credentials(std::make_shared<FakeCredentialStore>()) {
    PreferenceStore::setInstance(std::make_unique<PreferenceStore>(
        m_dir.filePath(QStringLiteral("prefs.ini")), credentials));
    SettingsService::_resetInstance();
    m_transport = std::make_unique<TransportUnderTest>(backend);
}

SessionFixture::~SessionFixture() {
    m_transport.reset();
    PreferenceStore::setInstance(nullptr);
    SettingsService::_resetInstance();
}

PreferenceStore& SessionFixture::store() {
    return PreferenceStore::instance();
}

void SessionFixture::storeSession(const QString& token, bool withUserKeys) {
    PreferenceStore& s = store();
    if (withUserKeys) {
        s.setInt(QStringLiteral("user_id"), 7);
        s.setString(QStringLiteral("user_email"), QStringLiteral("dona@loja.com"));
        s.setString(QStringLiteral("user_name"), QStringLiteral("Dona Maria"));
        s.setString(QStringLiteral("user_type"), QStringLiteral("owner"));
        s.setInt(QStringLiteral("company_id"), 3);
        s.setString(QStringLiteral("company_name"), QStringLiteral("Mercadinho"));
        s.setString(QStringLiteral("company_trade_name"), QStringLiteral("Mercadinho da Maria"));
    } else {
        s.setInt(QStringLiteral("user_id"), 7);
    }
    s.setBool(QStringLiteral("is_logged_in"), true);
    // The token goes only into the credential store, so a store that looks it up finds it there
    // and not among the preferences.
    credentials->entries.insert(QStringLiteral("auth_token"), token);
}

QString SessionFixture::tokenExpiringIn(qint64 secondsFromNow) {
    // Microseconds are divided down to whole seconds. If now is 1000 s and secondsFromNow is 60,
    // "exp" is 1060.
    const qint64 now = DateTime::now().microsecondsSinceEpoch() / 1'000'000;
    const QByteArray json =
        "{\"user_id\":7,\"exp\":" + QByteArray::number(now + secondsFromNow) + "}";
    // The whole JSON text is base64-encoded as one piece.
    return QString::fromLatin1(json.toBase64());
}

QByteArray SessionFixture::userJson(const char* type, qint64 id) {
    return "{\"id\":" + QByteArray::number(id) +
           ",\"name\":\"Dona Maria\",\"email\":\"dona@loja.com\",\"user_type\":\"" + type +
           "\",\"company_id\":3,\"company_name\":\"Mercadinho\",\"is_active\":1}";
}
