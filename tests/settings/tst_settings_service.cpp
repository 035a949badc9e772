/*
 * Tests SettingsService over a PreferenceStore kept in a temporary file, with a fake credential
 * store for the auth token. Before each test init makes a new folder and calls restart, which
 * drops the service singleton and installs a new store over that file; cleanup removes both, so no
 * test sees another's service or store. Calling restart within a test shows that written values
 * survive a new run. Async calls are awaited with QCoro::waitFor, and failureOf turns a thrown
 * AppException into text.
 */
#include <qcoro/qcorotask.h>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "fake_credential_store.h"
#include "services/preference_store.h"
#include "services/settings_service.h"
#include "utils/app_exception.h"

namespace {

// The three options the settings section reads, in that order.
struct Options {
    bool preview, sound, vibration;
};

// init is awaited before any getter, and each getter is awaited in turn.
Options readOptions() {
    SettingsService& settings = SettingsService::instance();
    QCoro::waitFor(settings.init());
    // The order in which the settings section reads them.
    const bool preview = QCoro::waitFor(settings.getShowScanPreview());
    const bool sound = QCoro::waitFor(settings.getSoundEnabled());
    const bool vibration = QCoro::waitFor(settings.getVibrationEnabled());
    return {preview, sound, vibration};
}

// QCoro::waitFor never returns when the awaited task throws; catch inside.
QCoro::Task<QString> failureOf(QCoro::Task<bool> task) {
    try {
        co_await task;
    } catch (const AppException& e) {
        // An empty result means the task ended without an AppException.
        co_return e.toString();
    }
    co_return QString();
}

}  // namespace

class TestSettingsService : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared with every store restart creates, so credentials saved before a restart are still
    // found after it.
    std::shared_ptr<FakeCredentialStore> m_credentials;

    // Every store in one test uses this same file in that test's folder.
    QString path() const { return m_dir->filePath(QStringLiteral("preferences.ini")); }

    // A new run: a fresh store over the same file and a fresh service.
    void restart() {
        SettingsService::_resetInstance();
        PreferenceStore::setInstance(std::make_unique<PreferenceStore>(path(), m_credentials));
    }
    PreferenceStore& store() { return PreferenceStore::instance(); }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_credentials = std::make_shared<FakeCredentialStore>();
        restart();
    }
    void cleanup() {
        SettingsService::_resetInstance();
        PreferenceStore::setInstance(nullptr);
    }

    void oneSharedInstanceAndStore() {
        SettingsService& first = SettingsService::instance();
        // instance returns the same object on every call.
        QCOMPARE(&SettingsService::instance(), &first);
        QCoro::waitFor(first.init());
        // A second init keeps the preferences object loaded by the first, and that object is the
        // installed store.
        PreferenceStore* loaded = QCoro::waitFor(first._preferences());
        QCoro::waitFor(first.init());
        QCOMPARE(QCoro::waitFor(first._preferences()), loaded);
        QCOMPARE(loaded, &store());
    }

    void newInstallationHasEveryOptionOn() {
        const Options options = readOptions();
        QVERIFY(options.preview);
        QVERIFY(options.sound);
        QVERIFY(options.vibration);
        QVERIFY(store().keys().isEmpty());  // reading writes nothing
    }

    void settersWriteTheirKeys_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("value");
        QTest::addColumn<QStringList>("expectedKeys");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("vibration");
        // Setting auto add writes both keys and sets preview to the opposite value.
        const QStringList both{"auto_add_product", "show_scan_preview"};
        // Each row names the setter, the value, the keys that must be stored after a restart, and
        // the three options read back.
        QTest::newRow("auto add on turns preview off")
            << "setAutoAddProduct" << true << both << false << true << true;
        QTest::newRow("auto add off turns preview on")
            << "setAutoAddProduct" << false << both << true << true << true;
        QTest::newRow("preview off") << "setShowScanPreview" << false
                                     << QStringList{"show_scan_preview"} << false << true << true;
        QTest::newRow("sound off")
            << "setSoundEnabled" << false << QStringList{"sound_enabled"} << true << false << true;
        QTest::newRow("vibration off") << "setVibrationEnabled" << false
                                       << QStringList{"vibration_enabled"} << true << true << false;
    }
    void settersWriteTheirKeys() {
        QFETCH(QString, call);
        QFETCH(bool, value);
        QFETCH(QStringList, expectedKeys);
        QFETCH(bool, preview);
        QFETCH(bool, sound);
        QFETCH(bool, vibration);

        SettingsService& settings = SettingsService::instance();
        if (call == u"setAutoAddProduct") QCoro::waitFor(settings.setAutoAddProduct(value));
        if (call == u"setShowScanPreview") QCoro::waitFor(settings.setShowScanPreview(value));
        if (call == u"setSoundEnabled") QCoro::waitFor(settings.setSoundEnabled(value));
        if (call == u"setVibrationEnabled") QCoro::waitFor(settings.setVibrationEnabled(value));

        restart();  // what was written survives the end of the run
        QStringList keys = store().keys();
        keys.sort();
        QCOMPARE(keys, expectedKeys);
        if (call == u"setAutoAddProduct") {
            QCOMPARE(store().getBool("auto_add_product"), std::optional(value));
            QCOMPARE(store().getBool("show_scan_preview"), std::optional(!value));
        }
        const Options options = readOptions();
        QCOMPARE(options.preview, preview);
        QCOMPARE(options.sound, sound);
        QCOMPARE(options.vibration, vibration);
    }

    void resetClearsEveryKeyOfEveryOwner() {
        // Every key of the table, with a value other than its default.
        for (const auto& entry : PreferenceKeys::all) {
            const QString key = QString::fromLatin1(entry.key);
            // auth_token is left out here and saved through saveAuthToken instead, which adds no
            // key: afterwards the store holds one key fewer than the table.
            if (key == u"auth_token") continue;
            switch (entry.kind) {
                case PreferenceKind::Text:
                    store().setString(key, QStringLiteral("x"));
                    break;
                case PreferenceKind::Integer:
                    store().setInt(key, 99);
                    break;
                case PreferenceKind::Boolean:
                    store().setBool(key, false);
                    break;
            }
        }
        QCoro::waitFor(store().saveAuthToken(QStringLiteral("token-1")));
        QCOMPARE(store().keys().size(), int(PreferenceKeys::all.size()) - 1);

        // Reset must remove the keys, the token and the fake credential entries alike.
        QCoro::waitFor(SettingsService::instance().resetToDefaults());

        QVERIFY(store().keys().isEmpty());
        QCOMPARE(QCoro::waitFor(store().readAuthToken()), std::nullopt);
        QVERIFY(m_credentials->entries.isEmpty());
        const Options options = readOptions();
        // After reset the three options read their defaults, all on.
        QVERIFY(options.preview && options.sound && options.vibration);

        restart();  // the next start finds no stored session
        QVERIFY(store().keys().isEmpty());
        QCOMPARE(QCoro::waitFor(store().readAuthToken()), std::nullopt);
    }

    void optionStoredWithAnotherKindIsReported() {
        // A text "false" under a boolean key makes getSoundEnabled throw an AppException whose
        // text names the key.
        store().setString("sound_enabled", QStringLiteral("false"));
        const QString failure =
            QCoro::waitFor(failureOf(SettingsService::instance().getSoundEnabled()));
        QVERIFY2(failure.contains(u"sound_enabled"), qPrintable(failure));
    }
};

QTEST_GUILESS_MAIN(TestSettingsService)
#include "tst_settings_service.moc"
