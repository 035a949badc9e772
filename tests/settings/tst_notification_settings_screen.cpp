/*
 * Drives NotificationSettingsScreen through its static formatting helpers and, inside a real
 * AppWindow, through its switches, sliders, hour lists, check buttons, help dialog and back
 * arrows. PageFixture registers StockNotificationProvider, fixes its clock to the fixture's now,
 * and records the text and colour of every snack bar the window's messenger requests. Widgets are
 * found by object name. The session fixture's fake backend answers the page's requests, and its
 * store holds what the model saves.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <memory>

#include "program_look.h"
#include "providers/provider_registry.h"
#include "providers/stock_notification_provider.h"
#include "screens/settings/notification_settings_screen.h"
#include "services/preference_store.h"
#include "session_fixture.h"
#include "widgets/common/app_window.h"
#include "widgets/common/navigator.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/toggle_switch.h"

namespace {

// Endpoints of the page's checks; tests script replies for them and count the calls made to them.
const QString kLowStock = QStringLiteral("low_stock_products.php");
const QString kExpiring = QStringLiteral("expiring_products.php");

// Aborts the whole run through qFatal when no descendant has that name, so a renamed widget stops
// the run at once instead of crashing later on a null pointer.
template <typename T = QWidget>
T* child(QObject* root, const QString& name) {
    T* found = root->findChild<T*>(name);
    if (!found) qFatal("no child %s", qPrintable(name));
    return found;
}

QString text(QObject* root, const char* name) {
    return child<QLabel>(root, QString::fromLatin1(name))->text();
}

// isVisibleTo(root) asks whether the widget would show when root shows, so hidden sections read as
// hidden however the window itself stands.
bool shown(QWidget* root, const char* name) {
    return child(root, QString::fromLatin1(name))->isVisibleTo(root);
}

QStringList items(QComboBox* combo) {
    QStringList all;
    for (int i = 0; i < combo->count(); ++i) all.append(combo->itemText(i));
    return all;
}

// Saves a picture of `widget` when QUORVEL_GALLERY_DIR is set.
void snapshot(QWidget* widget, const QString& name) {
    // Pending layout and paint events run first so the grab shows the page as it is now.
    QApplication::processEvents();
    const QString dir = qEnvironmentVariable("QUORVEL_GALLERY_DIR");
    if (!dir.isEmpty()) widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The page in a window over the fake backend, on a fixed clock.
struct PageFixture {
    SessionFixture session;
    std::unique_ptr<AppWindow> window;
    // The provider owned by the registry; the fixture only points at it.
    StockNotificationProvider* model = nullptr;
    NotificationSettingsScreen* page = nullptr;
    QDateTime now{QDate(2026, 12, 14), QTime(10, 0)};  // a Monday
    // Snack bar texts and colours are appended together, so the same index in both lists belongs
    // to the same message.
    QStringList messages;
    QList<QColor> colours;

    PageFixture() {
        // The provider is registered before provider<>() is asked for it; the destructor clears
        // the registry so each test starts with a new model.
        ProviderRegistry::instance().registerProvider<StockNotificationProvider>();
        model = provider<StockNotificationProvider>();
        // The clock reads now through this, so a test that moves f.now moves the time the model
        // sees.
        model->setClock([this] { return now; });
        window = std::make_unique<AppWindow>();
        window->resize(AppWindow::kWidth, AppWindow::kHeight);
        // The window is the connection's context, so the connection ends when the window is reset,
        // before messages and colours are destroyed.
        QObject::connect(window->overlayHost()->messenger(), &SnackBarMessenger::snackBarRequested,
                         window.get(), [this](const QString& t, const QColor& c) {
                             messages.append(t);
                             colours.append(c);
                         });
    }
    ~PageFixture() {
        // The window, with the page, goes before the registry is cleared, so no widget outlives
        // the provider it shows.
        window.reset();
        ProviderRegistry::instance().clear();
    }
    void open() {
        // button and click look inside page, so they work only after open.
        page = new NotificationSettingsScreen;
        window->navigator()->setRoot(page);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    QAbstractButton* button(const char* name) const {
        return child<QAbstractButton>(page, QString::fromLatin1(name));
    }
    void click(const char* name) const { QTest::mouseClick(button(name), Qt::LeftButton); }
};

}  // namespace

class TestNotificationSettingsScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpLook(); }

    // Worked cases: under 60 seconds and times ahead of now read "Agora mesmo"; 90 s truncates to
    // 1min; 3 h 10 min shows only whole hours; 26 h shows 1d.
    void relativeTime_data() {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("30 s") << qint64(30) << "Agora mesmo";
        QTest::newRow("59 s") << qint64(59) << "Agora mesmo";
        QTest::newRow("90 s") << qint64(90) << "1min atrás";
        QTest::newRow("59 min") << qint64(59 * 60) << "59min atrás";
        QTest::newRow("3 h 10 min") << qint64(3 * 3600 + 600) << "3h atrás";
        QTest::newRow("26 h") << qint64(26 * 3600) << "1d atrás";
        QTest::newRow("in the future") << qint64(-600) << "Agora mesmo";
    }
    void relativeTime() {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, expected);
        const QDateTime now(QDate(2026, 12, 14), QTime(10, 0));
        // addSecs with the negated value gives the moment that lies that many seconds before now.
        QCOMPARE(NotificationSettingsScreen::_formatDateTime(now.addSecs(-secondsAgo), now),
                 expected);
    }

    // A row at or below -1,000,000 seconds means no scheduled check: nextCheck leaves the optional
    // empty for it. Worked: now plus 6 h is 16:00 on the same day, "hoje 16:00"; plus 22 h 30 min
    // crosses midnight to 08:30, "amanhã"; three days on shows day/month and time.
    void nextCheck_data() {
        QTest::addColumn<qint64>("secondsAhead");  // none below -10^6
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << qint64(-2'000'000) << "Não agendada";
        QTest::newRow("overdue") << qint64(-60) << "Agora";
        QTest::newRow("later today") << qint64(6 * 3600) << "hoje 16:00";
        QTest::newRow("tomorrow") << qint64(22 * 3600 + 1800) << "amanhã 08:30";
        QTest::newRow("in three days") << qint64(3 * 86400) << "17/12 10:00";
    }
    void nextCheck() {
        QFETCH(qint64, secondsAhead);
        QFETCH(QString, expected);
        const QDateTime now(QDate(2026, 12, 14), QTime(10, 0));
        std::optional<QDateTime> next;
        if (secondsAhead > -1'000'000) next = now.addSecs(secondsAhead);
        QCOMPARE(NotificationSettingsScreen::formatNextCheck(next, now), expected);
    }

    // With the model initialised and alerts off, sections hide and the three check buttons
    // disable, yet the test notification still works and only raises a snack bar.
    void alertsOffLeaveOnlyTheSwitch() {
        PageFixture f;
        awaitTask(f.model->init());  // this desktop switches them off
        f.open();
        QCOMPARE(text(f.page, "notificationMasterTitle"),
                 QStringLiteral("Notificações Desabilitadas"));
        QCOMPARE(text(f.page, "notificationMasterSubtitle"),
                 QStringLiteral("Nenhum alerta será enviado"));
        QVERIFY(
            !child<ToggleSwitch>(f.page, QStringLiteral("notificationMasterSwitch"))->isChecked());
        QVERIFY(!shown(f.page, "notificationSections"));
        QVERIFY(!f.button("checkStockButton")->isEnabled());
        QVERIFY(!f.button("checkExpiryButton")->isEnabled());
        QVERIFY(!f.button("completeCheckButton")->isEnabled());
        QVERIFY(f.button("testNotificationButton")->isEnabled());
        QCOMPARE(text(f.page, "statusLastStockCheckValue"), QStringLiteral("Nunca"));
        QCOMPARE(text(f.page, "statusLowStockCountValue"), QStringLiteral("0"));
        QCOMPARE(text(f.page, "statusNextCheckValue"), QStringLiteral("Não agendada"));
        QVERIFY(!shown(f.page, "statusBusyRow"));

        f.click("testNotificationButton");
        // QTRY waits because the snack bar may be requested after the click returns; the backend
        // must have seen no request at all.
        QTRY_COMPARE(f.messages, QStringList{QStringLiteral("🔔 Notificação de teste enviada")});
        QVERIFY(f.session.backend.requests().isEmpty());
    }

    // One value goes to both sliders: 1 takes the singular, 2 and 24 the plural, and the short
    // interval label is always the number with "h".
    void countsTakeSingularAndPlural_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("intervalText");
        QTest::addColumn<QString>("daysText");
        QTest::addColumn<QString>("daysLabel");
        QTest::newRow("1") << 1 << "Verificar estoque a cada 1 hora"
                           << "Notificar produtos que vencem em até 1 dia"
                           << "1 dia";
        QTest::newRow("2") << 2 << "Verificar estoque a cada 2 horas"
                           << "Notificar produtos que vencem em até 2 dias"
                           << "2 dias";
        QTest::newRow("24") << 24 << "Verificar estoque a cada 24 horas"
                            << "Notificar produtos que vencem em até 24 dias"
                            << "24 dias";
    }
    void countsTakeSingularAndPlural() {
        QFETCH(int, value);
        QFETCH(QString, intervalText);
        QFETCH(QString, daysText);
        QFETCH(QString, daysLabel);
        PageFixture f;
        f.open();
        // The sliders set the model, which the page then shows.
        child<QSlider>(f.page, QStringLiteral("intervalSlider"))->setValue(value);
        child<QSlider>(f.page, QStringLiteral("daysSlider"))->setValue(value);
        // QTRY waits until the model has taken the slider value, as the page shows only what the
        // model reports.
        QTRY_COMPARE(f.model->checkIntervalHours(), value);
        QTRY_COMPARE(f.model->expiryDaysAhead(), value);
        QCOMPARE(text(f.page, "intervalText"), intervalText);
        QCOMPARE(text(f.page, "intervalValue"), QStringLiteral("%1h").arg(value));
        QCOMPARE(text(f.page, "daysText"), daysText);
        QCOMPARE(text(f.page, "daysValue"), daysLabel);
        // The interval is also saved to the session store under its key.
        QCOMPARE(f.session.store().getInt(QStringLiteral("stock_check_interval_hours")),
                 std::optional<qint64>(value));
    }

    void switchesFollowTheModel() {
        PageFixture f;
        f.open();
        QCOMPARE(text(f.page, "groupNotificationsSubtitle"),
                 QStringLiteral("Uma notificação resumindo todos os produtos"));
        // Each click flips a switch; the model changes asynchronously, hence QTRY, and the page's
        // texts and visibility follow it.
        f.click("groupNotificationsSwitch");
        QTRY_VERIFY(!f.model->groupNotifications());
        QCOMPARE(text(f.page, "groupNotificationsSubtitle"),
                 QStringLiteral("Uma notificação para cada produto (máx. 5)"));

        QVERIFY(shown(f.page, "expiryDetails"));
        f.click("expiryAlertsSwitch");
        QTRY_VERIFY(!f.model->expiryNotificationsEnabled());
        QCOMPARE(text(f.page, "expiryAlertsTitle"), QStringLiteral("Desabilitado"));
        // Expiry alerts off hide the expiry details and last-check status and disable only the
        // expiry check; the stock check stays enabled.
        QVERIFY(!shown(f.page, "expiryDetails"));
        QVERIFY(!shown(f.page, "statusLastExpiryCheck"));
        QVERIFY(!f.button("checkExpiryButton")->isEnabled());
        QVERIFY(f.button("checkStockButton")->isEnabled());

        QCOMPARE(text(f.page, "workingHoursSubtitle"),
                 QStringLiteral("Notificar a qualquer hora do dia"));
        QVERIFY(!shown(f.page, "workingHoursFields"));
        f.click("workingHoursSwitch");
        QTRY_VERIFY(f.model->onlyWorkingHours());
        QCOMPARE(text(f.page, "workingHoursSubtitle"),
                 QStringLiteral("Segunda à sexta, 8h às 18h"));
        QVERIFY(shown(f.page, "workingHoursFields"));
    }

    void hourFields() {
        PageFixture f;
        f.open();
        // The hour fields are hidden while working hours are off, so the test turns them on first.
        awaitTask(f.model->setOnlyWorkingHours(true));
        auto* start = child<QComboBox>(f.page, QStringLiteral("workStartField"));
        auto* end = child<QComboBox>(f.page, QStringLiteral("workEndField"));
        // The start list holds the 24 hours from 00:00; the end list starts one hour after the
        // current start, so with start 08:00 it begins at 09:00 and runs to 24:00.
        QCOMPARE(start->count(), 24);
        QCOMPARE(start->itemText(0), QStringLiteral("00:00"));
        QCOMPARE(start->currentText(), QStringLiteral("08:00"));
        QCOMPARE(end->currentText(), QStringLiteral("18:00"));
        QCOMPARE(end->itemText(0), QStringLiteral("09:00"));
        QCOMPARE(end->itemText(end->count() - 1), QStringLiteral("24:00"));
        // "Início" and "Fim" showed no arrow: nothing said they open a list.
        QVERIFY(drawsDropDownArrow(start));
        QVERIFY(drawsDropDownArrow(end));

        // A start after the end pushes the end one hour past it.
        emit start->activated(20);
        // Worked: index 20 of the start list is 20:00, not before the end of 18:00, so the end
        // moves to 21:00 and the end list is rebuilt from 21:00 to 24:00.
        QTRY_COMPARE(f.model->workEndHour(), 21);
        QCOMPARE(f.model->workStartHour(), 20);
        QCOMPARE(items(end), (QStringList{"21:00", "22:00", "23:00", "24:00"}));
        QCOMPARE(end->currentText(), QStringLiteral("21:00"));
        QCOMPARE(text(f.page, "workingHoursSubtitle"),
                 QStringLiteral("Segunda à sexta, 20h às 21h"));

        // Index 3 of the rebuilt list 21:00–24:00 is 24:00.
        emit end->activated(3);
        QTRY_COMPARE(f.model->workEndHour(), 24);
        emit start->activated(23);
        QTRY_COMPARE(f.model->workStartHour(), 23);
        // With start at 23:00 only 24:00 is left for the end.
        QCOMPARE(items(end), QStringList{QStringLiteral("24:00")});
    }

    // Opened over another page it showed two back arrows: the title strip's
    // and its own bar's.
    void oneBackArrowOverAnotherPage() {
        PageFixture f;
        // A plain label as root gives the navigator a page beneath the pushed one.
        f.window->navigator()->setRoot(new QLabel(QStringLiteral("Configurações")));
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        auto pushed = f.window->navigator()->push(new NotificationSettingsScreen);
        QTRY_VERIFY(f.window->findChild<NotificationSettingsScreen*>()->isVisible());
        // Counts visible back widgets of both names anywhere in the window; exactly one must show.
        int backs = 0;
        for (const char* name : {"titleStripBack", "notificationSettingsBack"})
            for (QWidget* w : f.window->findChildren<QWidget*>(QString::fromLatin1(name)))
                backs += w->isVisible();
        QCOMPARE(backs, 1);
    }

    void checksShowTheirStateAndMessage() {
        PageFixture f;
        // Three low-stock products, answered after 150 ms so the busy state can be seen before the
        // reply lands.
        FakeReply slow = FakeReply::json(200,
                                         "{\"success\":true,\"data\":[{\"id\":1,\"name\":"
                                         "\"Farinha\"},{\"id\":2,\"name\":\"Sal\"},"
                                         "{\"id\":3,\"name\":\"Xampu\"}]}");
        slow.delayMs = 150;
        f.session.backend.on("GET", kLowStock, slow);
        f.session.backend.on(
            "GET", kExpiring,
            FakeReply::json(200, "{\"success\":true,\"data\":{\"products\":[{\"id\":4}]}}"));
        f.open();
        QVERIFY(!shown(f.page, "statusExpired"));

        f.click("checkStockButton");
        // While the stock check waits, both the stock and complete buttons read "Verificando..."
        // and the expiry button keeps its label.
        QTRY_VERIFY(shown(f.page, "statusBusyRow"));
        QCOMPARE(f.button("checkStockButton")->text(), QStringLiteral("Verificando..."));
        QCOMPARE(f.button("completeCheckButton")->text(), QStringLiteral("Verificando..."));
        QCOMPARE(f.button("checkExpiryButton")->text(), QStringLiteral("Verificar Validade"));
        QVERIFY(!f.button("checkStockButton")->isEnabled());
        // The message comes once the check ends, after which the busy row is gone and the counts
        // are filled.
        QTRY_COMPARE(f.messages, QStringList{QStringLiteral("🔄 Verificação de estoque iniciada")});
        QVERIFY(!shown(f.page, "statusBusyRow"));
        QCOMPARE(f.button("checkStockButton")->text(), QStringLiteral("Verificar Estoque"));
        QCOMPARE(text(f.page, "statusLowStockCountValue"), QStringLiteral("3"));
        QCOMPARE(text(f.page, "statusLastStockCheckValue"), QStringLiteral("Agora mesmo"));
        // The check ran at the fixed clock time, and the next one reads six hours later on the
        // same day.
        QCOMPARE(text(f.page, "statusNextCheckValue"), QStringLiteral("hoje 16:00"));
        // Products found: on this desktop the check ends without the expiry step.
        QCOMPARE(f.session.backend.count("GET", kExpiring), 0);
        QCOMPARE(text(f.page, "statusLastExpiryCheckValue"), QStringLiteral("Nunca"));

        // The clock moves 3 h 10 min on, so the stock check now reads "3h atrás", whole hours
        // only, as in relativeTime.
        f.now = f.now.addSecs(3 * 3600 + 600);
        f.click("checkExpiryButton");
        QTRY_COMPARE(f.messages.size(), 2);
        QCOMPARE(f.messages.last(), QStringLiteral("🗓️ Verificação de validade iniciada"));
        QCOMPARE(text(f.page, "statusExpiringCountValue"), QStringLiteral("1"));
        QCOMPARE(text(f.page, "statusLastStockCheckValue"), QStringLiteral("3h atrás"));
        // Without a summary from the backend both counts read 0.
        QVERIFY(shown(f.page, "statusExpired"));
        QCOMPARE(text(f.page, "statusExpiredValue"), QStringLiteral("0"));
        QCOMPARE(text(f.page, "statusCriticalValue"), QStringLiteral("0"));
        snapshot(f.window.get(), QStringLiteral("notification_settings"));
        // A second picture is saved at the window's minimum size with the working-hour fields
        // showing.
        f.window->resize(AppWindow::kMinWidth, AppWindow::kMinHeight);
        awaitTask(f.model->setOnlyWorkingHours(true));
        snapshot(f.window.get(), QStringLiteral("notification_settings_small"));
    }

    void switchingOnRunsACheckAndWarns() {
        PageFixture f;
        f.session.backend.on("GET", kLowStock,
                             FakeReply::json(200, "{\"success\":true,\"data\":[{\"id\":1}]}"));
        awaitTask(f.model->init());
        f.open();
        // Switching on runs one stock check against the scripted reply and ends with an orange
        // snack bar asking to allow notifications in the system settings.
        f.click("notificationMasterSwitch");
        QTRY_COMPARE(f.messages,
                     QStringList{QStringLiteral(
                         "⚠️ Habilite as notificações nas configurações do sistema")});
        QCOMPARE(f.colours.last(), QColor(0xFF, 0x98, 0x00));
        // After the switch's work ends, the page stops toggling and the switch can be used again.
        QVERIFY(!f.page->isToggling());
        QVERIFY(f.model->notificationsEnabled());
        QVERIFY(
            child<ToggleSwitch>(f.page, QStringLiteral("notificationMasterSwitch"))->isEnabled());
        QCOMPARE(f.session.backend.count("GET", kLowStock), 1);
        QCOMPARE(text(f.page, "statusLowStockCountValue"), QStringLiteral("1"));
        QVERIFY(shown(f.page, "notificationSections"));

        f.click("notificationMasterSwitch");
        QTRY_COMPARE(f.messages.size(), 2);
        QCOMPARE(f.messages.last(), QStringLiteral("✅ Notificações desabilitadas"));
        QVERIFY(!f.model->notificationsEnabled());
        // Switching off is saved to the store as false.
        QCOMPARE(f.session.store().getBool(QStringLiteral("stock_notifications_enabled")),
                 std::optional(false));
    }

    void helpDialog() {
        PageFixture f;
        f.open();
        f.click("notificationSettingsHelp");
        // The dialog is shown through the overlay host; closing it must leave that host with no
        // routes.
        QTRY_VERIFY(f.window->findChild<QWidget*>(QStringLiteral("notificationHelpDialog")));
        QWidget* dialog = f.window->findChild<QWidget*>(QStringLiteral("notificationHelpDialog"));
        QStringList texts;
        for (QLabel* label : dialog->findChildren<QLabel*>()) texts.append(label->text());
        for (const char* expected :
             {"Como Funcionam as Notificações", "🔔 Notificações Automáticas", "📦 Estoque Baixo",
              "🗓️ Validade", "⏰ Frequência", "🕐 Horários", "📱 Tipos",
              "Configure o intervalo entre verificações de 1 a 24 horas."})
            QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
        QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("notificationHelpClose")),
                          Qt::LeftButton);
        QTRY_VERIFY(f.window->overlayHost()->routes().isEmpty());
    }
};

QTEST_MAIN(TestNotificationSettingsScreen)
#include "tst_notification_settings_screen.moc"
