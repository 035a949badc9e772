// A customer's credit account page against the stand-in backend: the debts
// it shows are paid through the page, and the backend lowers them.
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "await_task.h"
#include "dev_backend_server.h"
#include "models/user.h"
#include "providers/auth_provider.h"
#include "providers/provider_registry.h"
#include "screens/customers/customer_detail_screen.h"
#include "services/api_service.h"
#include "services/app_config.h"
#include "services/http_client.h"
#include "utils/ordered_json.h"
#include "widgets/common/app_window.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/navigator.h"
#include "widgets/debt_payment_sheet.h"

using namespace std::chrono_literals;

class TestDevBackendCreditAccount : public QObject {
    Q_OBJECT

    std::unique_ptr<devbackend::DevBackendServer> m_server;

    QString root() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server->port()); }

private slots:
    void init() {
        m_server = std::make_unique<devbackend::DevBackendServer>();
        QString error;
        QVERIFY2(m_server->loadSeedFile(QStringLiteral(QUORVEL_DEV_BACKEND_SEED), &error), qPrintable(error));
        QVERIFY(m_server->listenLocal(0) != 0);
        AppConfig::setApiRoot(root() + QStringLiteral("/backend/api"));
        const QByteArray body = QJsonDocument(QJsonObject{{"email", "gerente@bompreco.dev"},
                                                          {"password", "gerente123"}})
                                    .toJson(QJsonDocument::Compact);
        const HttpResult r = awaitTask(HttpClient::send("POST", QUrl(root() + "/backend/api/simple_auth.php"),
                                                        {{"Content-Type", "application/json"}}, body, 10s));
        const QJsonObject data = QJsonDocument::fromJson(r.body).object().value("data").toObject();
        QVERIFY(!data.value("token").toString().isEmpty());
        ApiService::setAuthToken(data.value("token").toString());
        ProviderRegistry::instance().registerProvider<AuthProvider>();
        QString parseError;
        ProviderRegistry::instance().get<AuthProvider>()->setCurrentUser(User::fromMap(OrderedJson::parse(
            QJsonDocument(data.value("user").toObject()).toJson(QJsonDocument::Compact), &parseError)));
    }
    void cleanup() {
        ProviderRegistry::instance().clear();
        ApiService::clearAuthToken();
        m_server.reset();
    }

    void debtsArePaidThroughThePage() {
        AppWindow window;
        window.resize(AppWindow::kWidth, AppWindow::kHeight);
        window.navigator()->setRoot(new QWidget);
        window.show();
        Customer customer;
        customer.id = 1;
        auto* page = new CustomerDetailScreen(customer);
        auto pushed = window.navigator()->push(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 10000);
        QVERIFY(!page->pendingSales().isEmpty());
        QVERIFY(page->credit() && page->credit()->usedCredit > 0);

        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("customerDetailPay")), Qt::LeftButton);
        DebtPaymentSheet* sheet = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((sheet = window.findChild<DebtPaymentSheet*>()), 3000);
        auto* amount = sheet->findChild<CustomTextField*>(QStringLiteral("debtPaymentAmount"));
        amount->setText(QString::number(sheet->totalDebt(), 'f', 2).replace(u'.', u','));
        QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("debtPaymentReceive")), Qt::LeftButton);

        QTRY_VERIFY_WITH_TIMEOUT(page->pendingSales().isEmpty() && !page->isLoading() && !page->isPaying(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(page->credit() ? page->credit()->usedCredit : -1.0, 0.0, 10000);
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("creditStatusText"))->text(), QStringLiteral("EM DIA"));
        QVERIFY(!page->history().isEmpty());
    }
};

QTEST_MAIN(TestDevBackendCreditAccount)
#include "tst_dev_backend_credit_account.moc"
