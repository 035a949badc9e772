/*
 * Widget-level tests of the customer form in its two twins, a pushed page (CustomerFormScreen) and
 * a side panel opened by openCustomerSidebar. A CustomerFixture supplies the window, the
 * navigator, a fake backend and the recorded messages. openForm builds either twin and returns a
 * Form with its widget, its CustomerFormFields, the object name of its save button and the means
 * to observe its end: the page's pushed task, or the panel's route and callback log. Most tests
 * run on both twins and compare input masks, save-time checks, the exact JSON body sent, the
 * message and colour shown, and whether the form closes or stays open. Each case builds a fresh
 * fixture, so no backend rule, request log or message carries over.
 */
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "customer_fixture.h"
#include "hang_wait.h"
#include "screens/customers/customer_form_fields.h"
#include "screens/customers/customer_form_screen.h"
#include "screens/customers/customer_sidebar.h"
#include "services/customer_service.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/side_panel.h"

using namespace customers_test;

// FakeReply is used as a QTest data column in failureMessages, which requires it to be a
// registered metatype.
Q_DECLARE_METATYPE(FakeReply)

namespace {

// Expected colours of the shown messages; lastColour is compared against these exact values.
const QColor kStandardGreen(0x4C, 0xAF, 0x50);
const QColor kOrange(0xFF, 0x98, 0x00);
const QColor kRed(0xF4, 0x43, 0x36);

// A stored CNPJ customer for the edit tests. Its id, document type, birth date and 15000-cent
// limit reappear in the filled fields and in the PUT body.
Customer storedCustomer() {
    Customer c;
    c.id = 9;
    c.companyId = 1;
    c.name = QStringLiteral("Padaria Vizinha");
    c.phone = QStringLiteral("11987654321");
    c.document = QStringLiteral("11222333000181");
    c.documentType = QStringLiteral("cnpj");
    c.birthDate = DateTime::local(1990, 3, 5);
    c.creditLimit = Money::fromCents(15000);
    c.isActive = true;
    return c;
}

// One form under test, page or panel.
struct Form {
    // Root widget under which fields and buttons are looked up by object name.
    QWidget* widget = nullptr;
    CustomerFormFields* fields = nullptr;
    // Object name of the twin's own save button, so press can be called the same way for page and
    // panel.
    QString saveButton;
    // QPointer becomes null once the route object is deleted, which is how the tests see that the
    // panel has closed.
    QPointer<ModalRoute> route;                                             // panel only
    // Task returned by the navigator push; it completes with the value the page pops with, true
    // after a successful edit.
    std::optional<QCoro::Task<QVariant>> pageResult;                        // page only
    // Shared so that the close and saved lambdas handed to the panel append to the same list the
    // returned Form reads, even after the Form is moved out of openForm.
    std::shared_ptr<QStringList> events = std::make_shared<QStringList>();  // panel callbacks
};

// The section is shown first because the panel is opened over it. The final processEvents lets the
// new widgets show and lay out before any test types or clicks.
Form openForm(CustomerFixture& f, bool page, std::optional<Customer> customer = std::nullopt) {
    QWidget* section = f.showSection();
    Form form;
    if (page) {
        // A nullopt customer opens the form for a new customer; a value opens it to edit that
        // record.
        auto* screen = new CustomerFormScreen(customer);
        form.pageResult.emplace(f.navigator()->push(screen));
        form.widget = screen;
        form.fields = screen->fields();
        form.saveButton = QStringLiteral("customerFormSaveAction");
    } else {
        // The lambdas capture their own copy of the shared pointer, so the list outlives this
        // local Form.
        auto events = form.events;
        form.route = openCustomerSidebar(
            section, customer, [events] { events->append(QStringLiteral("close")); },
            [events] { events->append(QStringLiteral("saved")); });
        // The sidebar is created as a child of the route, so findChild reaches it.
        auto* panel = form.route->findChild<CustomerSidebar*>();
        form.widget = panel;
        form.fields = panel->fields();
        form.saveButton = QStringLiteral("customerSidebarSave");
    }
    QApplication::processEvents();
    return form;
}

}  // namespace

class TestCustomerForm : public QObject {
    Q_OBJECT
private slots:
    // initTestCase runs once before the first test function, so the look is set up for every
    // snapshot below.
    void initTestCase() { setUpLook(); }

    // --- the page's masks --------------------------------------------------

    void pageMasks_data() {
        // Each row types text into one page field and states what the mask shows. The cursor must
        // end after the last character so that further typing appends.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        const QString phone = QStringLiteral("customerPhoneField");
        const QString document = QStringLiteral("customerDocumentField");
        const QString cep = QStringLiteral("customerCepField");
        const QString state = QStringLiteral("customerStateField");
        const QString limit = QStringLiteral("customerCreditLimitField");
        QTest::newRow("phone: two digits bare") << phone << "11"
                                                << "11";
        QTest::newRow("phone: three digits") << phone << "119"
                                             << "(11) 9";
        QTest::newRow("phone: seven digits") << phone << "1199999"
                                             << "(11) 99999";
        QTest::newRow("phone: eight digits") << phone << "11999998"
                                             << "(11) 99999-8";
        // From the third digit on, the phone shows a two-digit area code in brackets and a dash
        // after the fifth subscriber digit, so ten digits give (11) 33334-444, not a four-four
        // split. Digits beyond eleven are refused.
        QTest::newRow("phone: ten digits") << phone << "1133334444"
                                           << "(11) 33334-444";
        QTest::newRow("phone: eleven digits") << phone << "11999998888"
                                              << "(11) 99999-8888";
        QTest::newRow("phone: a twelfth digit is refused") << phone << "119999988887"
                                                           << "(11) 99999-8888";
        QTest::newRow("phone: typed mask characters do not count") << phone << "(11) 9-"
                                                                   << "(11) 9";
        QTest::newRow("phone: letters dropped") << phone << "1a1b9"
                                                << "(11) 9";
        QTest::newRow("cpf: ten digits bare") << document << "5299822472"
                                              << "5299822472";
        QTest::newRow("cpf: eleven masked") << document << "52998224725"
                                            << "529.982.247-25";
        QTest::newRow("cpf: a twelfth refused") << document << "529982247251"
                                                << "529.982.247-25";
        QTest::newRow("cep: five digits bare") << cep << "12345"
                                               << "12345";
        QTest::newRow("cep: six digits") << cep << "123456"
                                         << "12345-6";
        QTest::newRow("cep: eight digits") << cep << "12345678"
                                           << "12345-678";
        QTest::newRow("cep: a ninth refused") << cep << "123456789"
                                              << "12345-678";
        // The state field keeps letters only, in the case typed, at most two.
        QTest::newRow("state: letters only, case kept") << state << "s1P"
                                                        << "sP";
        QTest::newRow("state: two at most") << state << "SPX"
                                            << "SP";
        // The limit takes at most two decimals after the comma and accepts dots as grouping. A
        // second dot is dropped, so 1.2.3 becomes 1.23, and letters or an exponent sign never
        // enter.
        QTest::newRow("limit: two decimals at most") << limit << "12,345"
                                                     << "12,34";
        QTest::newRow("limit: the comma is the decimal separator") << limit << "1,5"
                                                                   << "1,5";
        QTest::newRow("limit: grouping dots") << limit << "1.234,56"
                                              << "1.234,56";
        QTest::newRow("limit: no exponent") << limit << "1e2"
                                            << "12";
        QTest::newRow("limit: one point only") << limit << "1.2.3"
                                               << "1.23";
        QTest::newRow("limit: letters dropped") << limit << "a"
                                                << "";
    }
    // The mask is rebuilt on every keystroke, so both the text and the cursor position are checked
    // after the whole input.
    void pageMasks() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        CustomerFixture f;
        Form form = openForm(f, true);
        CustomTextField* target = customers_test::field(form.widget, field);
        type(target, typed);
        QCOMPARE(target->text(), shown);
        QCOMPARE(target->lineEdit()->cursorPosition(), int(shown.size()));
    }

    void pageMasksDeleteBack() {
        CustomerFixture f;
        Form form = openForm(f, true);
        CustomTextField* phone = field(form.widget, QStringLiteral("customerPhoneField"));
        type(phone, QStringLiteral("11999998888"));
        // Nine presses remove nine of the eleven digits, not mask characters, leaving two, which
        // show bare just as typing two did.
        for (int i = 0; i < 9; ++i) QTest::keyClick(phone->lineEdit(), Qt::Key_Backspace);
        QCOMPARE(phone->text(), QStringLiteral("11"));
        // A pasted, masked number is rebuilt from its digits.
        phone->lineEdit()->selectAll();
        // insert replaces the selection. The pasted brackets, blank and dash are stripped, and the
        // mask is applied again to 2133334444.
        phone->lineEdit()->insert(QStringLiteral("(21) 3333-4444"));
        QCOMPARE(phone->text(), QStringLiteral("(21) 33334-444"));
        QCOMPARE(phone->lineEdit()->cursorPosition(), int(phone->text().size()));
    }

    void typeSwitchEmptiesTheDocument_data() {
        QTest::addColumn<bool>("page");
        QTest::newRow("page") << true;
        QTest::newRow("panel") << false;
    }
    // Switching the type from CPF to CNPJ clears what was typed and relabels the field. Afterwards
    // the page masks fourteen digits and drops a fifteenth, while the panel keeps its document
    // text unmasked and uncut.
    void typeSwitchEmptiesTheDocument() {
        QFETCH(bool, page);
        CustomerFixture f;
        Form form = openForm(f, page);
        CustomTextField* document = field(form.widget, QStringLiteral("customerDocumentField"));
        QCOMPARE(document->label(), QStringLiteral("CPF"));
        type(document, QStringLiteral("52998224725"));
        auto* choice = child<QComboBox>(form.widget, QStringLiteral("customerDocumentType"));
        choice->setFocus();
        // With the choice focused, Down moves from CPF, the first item, to CNPJ.
        QTest::keyClick(choice, Qt::Key_Down);
        QCOMPARE(form.fields->documentType(), QStringLiteral("cnpj"));
        QCOMPARE(document->text(), QString());
        QCOMPARE(document->label(), QStringLiteral("CNPJ"));
        type(document, QStringLiteral("112223330001819"));
        QCOMPARE(document->text(),
                 page ? QStringLiteral("11.222.333/0001-81") : QStringLiteral("112223330001819"));
    }

    // The wheel over an unfocused type choice scrolls the form, never the choice.
    void wheelLeavesAnUnfocusedChoice() {
        CustomerFixture f;
        Form form = openForm(f, true);
        auto* choice = child<QComboBox>(form.widget, QStringLiteral("customerDocumentType"));
        // Focus goes to the name field first, so the choice is unfocused when the wheel event
        // arrives.
        field(form.widget, QStringLiteral("customerNameField"))->lineEdit()->setFocus();
        // An angle delta of -120 is one wheel notch downwards; if the choice took it, its index
        // would leave 0.
        QWheelEvent wheel(QPointF(5, 5), choice->mapToGlobal(QPointF(5, 5)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(choice, &wheel);
        QCOMPARE(choice->currentIndex(), 0);
    }

    // --- checks on save ----------------------------------------------------

    void checksOnSave_data() {
        QTest::addColumn<bool>("page");
        QTest::addColumn<bool>("cnpj");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        const QString name = QStringLiteral("customerNameField");
        const QString email = QStringLiteral("customerEmailField");
        const QString doc = QStringLiteral("customerDocumentField");
        const QString cep = QStringLiteral("customerCepField");
        const QString limit = QStringLiteral("customerCreditLimitField");
        // The name and document rows are generated once per twin. The rows after the loop apply to
        // one twin only; the page, for instance, saves an empty limit as 0 (see savedRecord), so
        // only the panel has the empty-limit row.
        for (const bool page : {true, false}) {
            const char* twin = page ? "page" : "panel";
            QTest::newRow(qPrintable(QStringLiteral("%1: blank name").arg(twin)))
                << page << false << name << "   " << QString::fromUtf8("Nome é obrigatório");
            QTest::newRow(qPrintable(QStringLiteral("%1: ten CPF digits").arg(twin)))
                << page << false << doc << "5299822472"
                << QString::fromUtf8("CPF deve ter 11 dígitos");
            QTest::newRow(qPrintable(QStringLiteral("%1: wrong CPF digit").arg(twin)))
                << page << false << doc << "52998224726" << QString::fromUtf8("CPF inválido");
            QTest::newRow(qPrintable(QStringLiteral("%1: thirteen CNPJ digits").arg(twin)))
                << page << true << doc << "1122233300018"
                << QString::fromUtf8("CNPJ deve ter 14 dígitos");
            QTest::newRow(qPrintable(QStringLiteral("%1: wrong CNPJ digit").arg(twin)))
                << page << true << doc << "11222333000182" << QString::fromUtf8("CNPJ inválido");
        }
        QTest::newRow("page: e-mail without at sign")
            << true << false << email << "ana.loja.com" << QString::fromUtf8("Email inválido");
        QTest::newRow("page: seven CEP digits")
            << true << false << cep << "1234567" << QString::fromUtf8("CEP deve ter 8 dígitos");
        QTest::newRow("panel: empty limit") << false << false << limit << ""
                                            << QString::fromUtf8("Limite de crédito é obrigatório");
        QTest::newRow("panel: negative limit")
            << false << false << limit << "-3" << QString::fromUtf8("Valor inválido");
        QTest::newRow("panel: a word as limit")
            << false << false << limit << "abc" << QString::fromUtf8("Valor inválido");
        QTest::newRow("panel: an exponent as limit")
            << false << false << limit << "1e2" << QString::fromUtf8("Valor inválido");
        QTest::newRow("panel: a third decimal")
            << false << false << limit << "10,505" << QString::fromUtf8("Valor inválido");
    }
    void checksOnSave() {
        QFETCH(bool, page);
        QFETCH(bool, cnpj);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, error);
        CustomerFixture f;
        // The fallback answers any request with success, so a check that let the save through
        // would show up in the request count below.
        f.session.backend.setFallback([](const RecordedRequest&) {
            return FakeReply::json(200, "{\"success\":true,\"customer_id\":1}");
        });
        Form form = openForm(f, page);
        type(customers_test::field(form.widget, QStringLiteral("customerNameField")),
             QStringLiteral("Ana"));
        // The panel requires a limit, so one is filled in to keep that check from firing instead
        // of the one under test.
        if (!page)
            type(customers_test::field(form.widget, QStringLiteral("customerCreditLimitField")),
                 QStringLiteral("10"));
        if (cnpj) form.fields->setDocumentType(QStringLiteral("cnpj"));
        CustomTextField* target = customers_test::field(form.widget, field);
        // retype replaces any earlier text, as in the blank-name row, where Ana was typed above.
        retype(target, typed);
        QVERIFY(!target->hasError());  // nothing is checked while typing
        press(form.widget, form.saveButton);
        // errorText is optional; an absent error compares as an empty string and fails the row.
        QCOMPARE(target->errorText().value_or(QString()), error);
        // Pending events are processed before counting requests, so a request the save started
        // asynchronously would be counted.
        QApplication::processEvents();
        QCOMPARE(f.session.backend.requests().size(), 0);
        QVERIFY(f.messages.isEmpty());
    }

    // --- what a save sends -------------------------------------------------

    void savedRecord_data() {
        // Rows compare the exact bytes of the JSON body, so key order and number form matter.
        // Optional fields left empty go as null, document_type is always sent, and the limit is
        // always written with a decimal part, as in 0.0 or 1000.0.
        QTest::addColumn<bool>("page");
        QTest::addColumn<QStringList>("typing");  // field object name, text, ...
        QTest::addColumn<QByteArray>("body");
        // The page trims name and e-mail, sends the phone masked and the document and CEP as
        // digits, keeps the state as typed, and sends 0.0 for an empty limit.
        QTest::newRow("page: digits-only document and CEP, masked phone, empty limit 0")
            << true << QStringList{"customerNameField",     "  Ana Souza ",
                                   "customerEmailField",    " ana@loja.com ",
                                   "customerPhoneField",    "11987654321",
                                   "customerDocumentField", "52998224725",
                                   "customerAddressField",  "Rua A, 1",
                                   "customerCityField",     "Campinas",
                                   "customerStateField",    "sp",
                                   "customerCepField",      "01310100"}
            << QByteArray(
                   "{\"name\":\"Ana Souza\",\"email\":\"ana@loja.com\",\"phone\":\"(11) "
                   "98765-4321\","
                   "\"document\":\"52998224725\",\"document_type\":\"cpf\",\"address\":\"Rua A, "
                   "1\","
                   "\"city\":\"Campinas\",\"state\":\"sp\",\"zip_code\":\"01310100\",\"birth_"
                   "date\":null,"
                   "\"credit_limit\":0.0}");
        // The page sends 99.9 as typed, and the next row reads the dot in 1.234,5 as grouping and
        // the comma as the decimal mark, giving 1234.5.
        QTest::newRow("page: limit with decimals")
            << true << QStringList{"customerNameField", "Ana", "customerCreditLimitField", "99.9"}
            << QByteArray(
                   "{\"name\":\"Ana\",\"email\":null,\"phone\":null,\"document\":null,\"document_"
                   "type\":"
                   "\"cpf\",\"address\":null,\"city\":null,\"state\":null,\"zip_code\":null,"
                   "\"birth_date\":null,\"credit_limit\":99.9}");
        QTest::newRow("page: limit as the shop writes it")
            << true
            << QStringList{"customerNameField", "Ana", "customerCreditLimitField", "1.234,5"}
            << QByteArray(
                   "{\"name\":\"Ana\",\"email\":null,\"phone\":null,\"document\":null,\"document_"
                   "type\":"
                   "\"cpf\",\"address\":null,\"city\":null,\"state\":null,\"zip_code\":null,"
                   "\"birth_date\":null,\"credit_limit\":1234.5}");
        // On the panel, 1.000 is read as one thousand.
        QTest::newRow("panel: grouping dot")
            << false << QStringList{"customerNameField", "Bia", "customerCreditLimitField", "1.000"}
            << QByteArray(
                   "{\"name\":\"Bia\",\"email\":null,\"phone\":null,\"document\":null,\"document_"
                   "type\":"
                   "\"cpf\",\"address\":null,\"city\":null,\"state\":null,\"zip_code\":null,"
                   "\"birth_date\":null,\"credit_limit\":1000.0}");
        // The panel sends phone and e-mail exactly as typed, keeps the state's first two
        // characters even with a digit among them, strips the CEP to digits, and sends a blank
        // document as null with document_type still cpf.
        QTest::newRow("panel: free texts, comma decimal, blank document with its type")
            << false << QStringList{"customerNameField",        "Bia",
                                    "customerPhoneField",       "11 9999",
                                    "customerEmailField",       "bia-sem-arroba",
                                    "customerStateField",       "S1x",
                                    "customerCepField",         "13015-000",
                                    "customerCreditLimitField", "1,5"}
            << QByteArray(
                   "{\"name\":\"Bia\",\"email\":\"bia-sem-arroba\",\"phone\":\"11 "
                   "9999\",\"document\":null,"
                   "\"document_type\":\"cpf\",\"address\":null,\"city\":null,\"state\":\"S1\","
                   "\"zip_code\":\"13015000\",\"birth_date\":null,\"credit_limit\":1.5}");
        QTest::newRow("panel: document digits only")
            << false << QStringList{"customerNameField",        "Bia",
                                    "customerDocumentField",    "529.982.247-25",
                                    "customerCreditLimitField", "0"}
            << QByteArray(
                   "{\"name\":\"Bia\",\"email\":null,\"phone\":null,\"document\":\"52998224725\","
                   "\"document_type\":\"cpf\",\"address\":null,\"city\":null,\"state\":null,"
                   "\"zip_code\":null,\"birth_date\":null,\"credit_limit\":0.0}");
    }
    void savedRecord() {
        QFETCH(bool, page);
        QFETCH(QStringList, typing);
        QFETCH(QByteArray, body);
        CustomerFixture f;
        f.session.backend.on("POST", QStringLiteral("customers.php"),
                             FakeReply::json(200, "{\"success\":true,\"customer_id\":31}"));
        Form form = openForm(f, page);
        // typing holds pairs of object name and text; the i + 1 bound stops at the last complete
        // pair.
        for (qsizetype i = 0; i + 1 < typing.size(); i += 2)
            type(field(form.widget, typing[i]), typing[i + 1]);
        press(form.widget, form.saveButton);
        // The request leaves asynchronously, so QTRY keeps the event loop running and polls for up
        // to kHangMs.
        QTRY_COMPARE_WITH_TIMEOUT(f.session.backend.requests().size(), 1, kHangMs);
        QCOMPARE(f.session.backend.last().body, body);
        QTRY_COMPARE_WITH_TIMEOUT(f.lastMessage(), QStringLiteral("Cliente criado com sucesso"),
                                  kHangMs);
        QCOMPARE(f.lastColour(), kStandardGreen);
    }

    // Editing fills the fields as stored and sends an update with the id.
    void editFillsAndUpdates_data() {
        QTest::addColumn<bool>("page");
        QTest::newRow("page") << true;
        QTest::newRow("panel") << false;
    }
    void editFillsAndUpdates() {
        QFETCH(bool, page);
        CustomerFixture f;
        f.session.backend.on("PUT", QStringLiteral("customers.php"),
                             FakeReply::json(200, "{\"success\":true}"));
        Form form = openForm(f, page, storedCustomer());
        // The 15000-cent limit is shown as 150.00. Document and phone appear exactly as stored,
        // unmasked, even on the page, whose typed phone would be masked.
        QCOMPARE(field(form.widget, QStringLiteral("customerCreditLimitField"))->text(),
                 QStringLiteral("150.00"));
        QCOMPARE(field(form.widget, QStringLiteral("customerDocumentField"))->text(),
                 QStringLiteral("11222333000181"));
        QCOMPARE(field(form.widget, QStringLiteral("customerPhoneField"))->text(),
                 QStringLiteral("11987654321"));
        QCOMPARE(
            child<QComboBox>(form.widget, QStringLiteral("customerDocumentType"))->currentText(),
            QStringLiteral("CNPJ"));
        // The birth date is shown day/month/year; the body below sends it as 1990-03-05.
        QCOMPARE(child<QLabel>(form.widget, QStringLiteral("customerBirthDateText"))->text(),
                 QStringLiteral("05/03/1990"));
        press(form.widget, form.saveButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.session.backend.requests().size(), 1, kHangMs);
        // The update body starts with the stored id; otherwise it has the same keys and order as a
        // create.
        QCOMPARE(
            f.session.backend.last().body,
            QByteArray(
                "{\"id\":9,\"name\":\"Padaria Vizinha\",\"email\":null,\"phone\":\"11987654321\","
                "\"document\":\"11222333000181\",\"document_type\":\"cnpj\",\"address\":null,"
                "\"city\":null,\"state\":null,\"zip_code\":null,\"birth_date\":\"1990-03-05\","
                "\"credit_limit\":150.0}"));
        QTRY_COMPARE_WITH_TIMEOUT(f.lastMessage(), QStringLiteral("Cliente atualizado com sucesso"),
                                  kHangMs);
        QCOMPARE(f.lastColour(), kStandardGreen);
        if (page) {
            QVERIFY(form.pageResult);
            // awaitTask runs the pushed task to completion, and the page returns true after a
            // successful save.
            const QVariant result = awaitTask(std::move(*form.pageResult));
            QCOMPARE(result, QVariant(true));
        } else {
            // The panel reports saved before close, and its route is then deleted.
            QTRY_COMPARE_WITH_TIMEOUT(*form.events, (QStringList{"saved", "close"}), kHangMs);
            QTRY_VERIFY_WITH_TIMEOUT(!form.route, kHangMs);
        }
    }

    // --- the twins' differences --------------------------------------------

    void twinsDiffer_data() {
        QTest::addColumn<bool>("page");
        QTest::addColumn<bool>("editing");
        QTest::newRow("page, new") << true << false;
        QTest::newRow("page, edit") << true << true;
        QTest::newRow("panel, new") << false << false;
        QTest::newRow("panel, edit") << false << true;
    }
    void twinsDiffer() {
        QFETCH(bool, page);
        QFETCH(bool, editing);
        CustomerFixture f;
        Form form = openForm(f, page, editing ? std::optional(storedCustomer()) : std::nullopt);
        const QString title =
            editing ? QStringLiteral("Editar Cliente") : QStringLiteral("Novo Cliente");
        QCOMPARE(child<QLabel>(form.widget, page ? QStringLiteral("customerFormTitle")
                                                 : QStringLiteral("customerSidebarTitle"))
                     ->text(),
                 title);
        QCOMPARE(field(form.widget, QStringLiteral("customerNameField"))->label(),
                 page ? QStringLiteral("Nome *") : QStringLiteral("Nome Completo *"));
        QCOMPARE(field(form.widget, QStringLiteral("customerAddressField"))->label(),
                 page ? QString::fromUtf8("Endereço") : QStringLiteral("Logradouro"));
        QCOMPARE(field(form.widget, QStringLiteral("customerCreditLimitField"))->label(),
                 page ? QString::fromUtf8("Limite de Crédito")
                      : QString::fromUtf8("Limite de Crédito (R$)"));
        // Snapshots are taken at the default and the minimum window size for each of the four
        // combinations, named by twin, mode and width.
        for (const QSize size : {QSize(AppWindow::kWidth, AppWindow::kHeight),
                                 QSize(AppWindow::kMinWidth, AppWindow::kMinHeight)}) {
            f.window->resize(size);
            snapshot(f.window.get(), QStringLiteral("customer_%1_%2_%3")
                                         .arg(page ? "page" : "panel", editing ? "edit" : "new")
                                         .arg(size.width()));
        }
        // The default size is restored so the visibility checks below see the normal layout.
        f.window->resize(AppWindow::kWidth, AppWindow::kHeight);
        QApplication::processEvents();
        auto* dateText = child<QLabel>(form.widget, QStringLiteral("customerBirthDateText"));
        if (!editing)
            QCOMPARE(dateText->text(),
                     page ? QStringLiteral("Selecionar data") : QStringLiteral("Selecione a data"));
        // Only the panel has a button to clear the date, and it is visible only when a date is
        // set, which at this point means editing.
        auto* clear = form.widget->findChild<QWidget*>(QStringLiteral("customerBirthDateClear"));
        QCOMPARE(bool(clear), !page);
        if (clear) QCOMPARE(clear->isVisibleTo(form.widget), editing);
        if (page) {
            QCOMPARE(
                child<QPushButton>(form.widget, QStringLiteral("customerFormSaveAction"))->text(),
                QStringLiteral("SALVAR"));
            // The bottom button is for windows narrower than any this one reaches.
            QVERIFY(!child(form.widget, QStringLiteral("customerFormSubmitButton"))->isVisible());
            QCOMPARE(child<QLabel>(form.widget, QStringLiteral("customerAddressHeading"))->text(),
                     QString::fromUtf8("Endereço (Opcional)"));
        } else {
            QCOMPARE(child<QLabel>(form.widget, QStringLiteral("customerSidebarSubtitle"))->text(),
                     editing ? QString::fromUtf8("Atualize as informações do cliente")
                             : QStringLiteral("Preencha os dados do novo cliente"));
            // The panel surface has the fixed sidebar width, fills the route's height and sits
            // flush right. QRect::right is x + width - 1, so flush right means route width minus
            // one.
            auto* route = qobject_cast<SidePanelRoute*>(form.route.data());
            QVERIFY(route);
            QCOMPARE(route->surface()->width(), CustomerSidebar::kWidth);
            QCOMPARE(route->surface()->height(), route->height());
            QCOMPARE(route->surface()->geometry().right(), route->width() - 1);
            QCOMPARE(child<QPushButton>(form.widget, QStringLiteral("customerSidebarSave"))->text(),
                     QStringLiteral("Salvar Cliente"));
        }
    }

    // The narrow-window save button of the page.
    void pageNarrowButton() {
        CustomerFixture f;
        Form form = openForm(f, true);
        // The minimum size is lifted so that the resize below kNarrowWidth is not clamped by it.
        f.window->setMinimumSize(0, 0);
        f.window->resize(CustomerFormScreen::kNarrowWidth - 1, 700);
        QApplication::processEvents();
        auto* submit = child(form.widget, QStringLiteral("customerFormSubmitButton"));
        QTRY_VERIFY_WITH_TIMEOUT(submit->isVisible(), kHangMs);
        // At exactly kNarrowWidth the bottom button hides again, so the narrow layout applies only
        // below that width.
        f.window->resize(CustomerFormScreen::kNarrowWidth, 700);
        QTRY_VERIFY_WITH_TIMEOUT(!submit->isVisible(), kHangMs);
    }

    // --- saving states and failures ------------------------------------------

    void savingState_data() {
        QTest::addColumn<bool>("page");
        QTest::newRow("page") << true;
        QTest::newRow("panel") << false;
    }
    void savingState() {
        QFETCH(bool, page);
        CustomerFixture f;
        // A refusal delayed by 300 ms keeps the save pending long enough to inspect the busy state
        // right after the press.
        FakeReply slow = FakeReply::json(200, "{\"success\":false,\"message\":\"Recusado\"}");
        slow.delayMs = 300;
        f.session.backend.on("POST", QStringLiteral("customers.php"), slow);
        Form form = openForm(f, page);
        type(field(form.widget, QStringLiteral("customerNameField")), QStringLiteral("Ana"));
        type(field(form.widget, QStringLiteral("customerCreditLimitField")), QStringLiteral("10"));
        press(form.widget, form.saveButton);
        if (page) {
            auto* body = child<QStackedWidget>(form.widget, QStringLiteral("customerFormBody"));
            QCOMPARE(body->currentIndex(), 1);  // the busy indicator
            QVERIFY(!child(form.widget, QStringLiteral("customerFormSaveAction"))
                         ->isVisibleTo(form.widget));
        } else {
            // While saving, the panel disables save and cancel but keeps close enabled.
            auto* save = child<QPushButton>(form.widget, QStringLiteral("customerSidebarSave"));
            QCOMPARE(save->text(), QStringLiteral("Salvando..."));
            QVERIFY(!save->isEnabled());
            QVERIFY(!child(form.widget, QStringLiteral("customerSidebarCancel"))->isEnabled());
            QVERIFY(child(form.widget, QStringLiteral("customerSidebarClose"))->isEnabled());
        }
        snapshot(f.window.get(), page ? QStringLiteral("customer_page_saving")
                                      : QStringLiteral("customer_panel_saving"));
        // The ignored warning must be registered before it is logged. QTest also fails when an
        // expected warning never arrives, so this pins that the page logs the failure.
        if (page)
            QTest::ignoreMessage(
                QtWarningMsg,
                QRegularExpression(QStringLiteral("^❌ Erro no formulário: Exception: Erro ao criar "
                                                  "cliente: Exception: Recusado$")));
        // A refusal that carries a message shows that message, in red.
        QTRY_COMPARE_WITH_TIMEOUT(f.lastMessage(), QStringLiteral("Recusado"), kHangMs);
        QCOMPARE(f.lastColour(), kRed);
        // Back to the form with everything typed, ready to save again.
        QCOMPARE(field(form.widget, QStringLiteral("customerNameField"))->text(),
                 QStringLiteral("Ana"));
        if (page) {
            QCOMPARE(child<QStackedWidget>(form.widget, QStringLiteral("customerFormBody"))
                         ->currentIndex(),
                     0);
        } else {
            QVERIFY(child(form.widget, QStringLiteral("customerSidebarSave"))->isEnabled());
            // A failed save fires neither callback, so the panel stays open with the typed data.
            QVERIFY(form.events->isEmpty());
        }
        // Exactly one request went out; the failure caused no second attempt.
        QCOMPARE(f.session.backend.requests().size(), 1);
    }

    void failureMessages_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QColor>("colour");
        // Replies map to messages. A 400 about an already registered document gets its own text in
        // orange. A 500 is shown as a connection problem, and a 400 without a JSON message as
        // invalid data. Otherwise the server's own message is shown, in red.
        QTest::newRow("document already registered")
            << FakeReply::json(400,
                               "{\"success\":false,\"message\":\"Documento j\xc3\xa1 cadastrado\"}")
            << QString::fromUtf8("Este CPF/CNPJ já está cadastrado no sistema") << kOrange;
        QTest::newRow("refused with 500")
            << FakeReply::json(500, "{\"success\":false}")
            << QStringLiteral("Erro de conexão. Verifique sua internet") << kRed;
        QTest::newRow("400 without a message") << FakeReply::raw(400, "<html></html>", "text/html")
                                               << QString::fromUtf8("Dados inválidos") << kRed;
        QTest::newRow("a message of the server")
            << FakeReply::json(200, "{\"success\":false,\"message\":\"Limite acima do permitido\"}")
            << QStringLiteral("Limite acima do permitido") << kRed;
        // Shown as the server wrote it, not cut where it names an exception.
        QTest::newRow("a message of the server naming an exception")
            << FakeReply::json(
                   400,
                   "{\"success\":false,\"message\":\"PDOException: SQLSTATE[23000] duplicado\"}")
            << QStringLiteral("PDOException: SQLSTATE[23000] duplicado") << kRed;
    }
    void failureMessages() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        QFETCH(QColor, colour);
        // Each reply is tried on both twins, each with its own fixture, so one run cannot leave
        // backend rules or messages behind for the other.
        for (const bool page : {true, false}) {
            CustomerFixture f;
            f.session.backend.on("POST", QStringLiteral("customers.php"), reply);
            Form form = openForm(f, page);
            type(field(form.widget, QStringLiteral("customerNameField")), QStringLiteral("Ana"));
            type(field(form.widget, QStringLiteral("customerCreditLimitField")),
                 QStringLiteral("10"));
            // Only the start of the page's warning is matched, since the rest depends on the
            // reply.
            if (page)
                QTest::ignoreMessage(QtWarningMsg,
                                     QRegularExpression(QStringLiteral("^❌ Erro no formulário: ")));
            press(form.widget, form.saveButton);
            QTRY_COMPARE_WITH_TIMEOUT(f.lastMessage(), message, kHangMs);
            QCOMPARE(f.lastColour(), colour);
        }
    }

    void noTokenSendsNothing() {
        for (const bool page : {true, false}) {
            CustomerFixture f;
            // With the auth token cleared, the save stops before any request and shows the
            // session-expired message in red.
            ApiService::clearAuthToken();
            Form form = openForm(f, page);
            type(field(form.widget, QStringLiteral("customerNameField")), QStringLiteral("Ana"));
            type(field(form.widget, QStringLiteral("customerCreditLimitField")),
                 QStringLiteral("10"));
            if (page)
                QTest::ignoreMessage(
                    QtWarningMsg,
                    QRegularExpression(QStringLiteral("^❌ Erro no formulário: Exception: Token")));
            press(form.widget, form.saveButton);
            QTRY_COMPARE_WITH_TIMEOUT(
                f.lastMessage(), QStringLiteral("Sessão expirada. Faça login novamente"), kHangMs);
            QCOMPARE(f.lastColour(), kRed);
            QCOMPARE(f.session.backend.requests().size(), 0);
        }
    }

    // --- closing the panel ---------------------------------------------------

    void panelCloses_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("close button") << "customerSidebarClose";
        QTest::newRow("cancel") << "customerSidebarCancel";
        QTest::newRow("scrim") << "";
    }
    void panelCloses() {
        QFETCH(QString, how);
        CustomerFixture f;
        Form form = openForm(f, false);
        // An empty row means clicking the route's barrier, the scrim, instead of a button.
        if (how.isEmpty())
            QTest::mouseClick(form.route->barrier(), Qt::LeftButton, {}, QPoint(10, 10));
        else
            press(form.widget, how);
        // Every way of closing reports close only, never saved, and deletes the route.
        QTRY_COMPARE_WITH_TIMEOUT(*form.events, QStringList{"close"}, kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!form.route, kHangMs);
    }

    // A save answered after the panel was closed shows nothing and reports
    // no save.
    void lateSaveShowsNothing() {
        CustomerFixture f;
        f.session.backend.on("POST", QStringLiteral("customers.php"),
                             FakeReply::json(200, "{\"success\":true,\"customer_id\":3}"));
        f.session.backend.on("GET", QStringLiteral("customers.php"),
                             FakeReply::json(200, "{\"success\":true,\"customer\":{\"id\":3}}"));
        Form form = openForm(f, false);
        type(field(form.widget, QStringLiteral("customerNameField")), QStringLiteral("Ana"));
        type(field(form.widget, QStringLiteral("customerCreditLimitField")), QStringLiteral("10"));
        // Close is pressed right after save, while the POST is still waiting for its answer.
        press(form.widget, form.saveButton);
        press(form.widget, QStringLiteral("customerSidebarClose"));
        QTRY_COMPARE_WITH_TIMEOUT(*form.events, QStringList{"close"}, kHangMs);
        // A later exchange with the same backend: by its end the save's
        // answer has come back too.
        QTRY_COMPARE_WITH_TIMEOUT(f.session.backend.count("POST", QStringLiteral("customers.php")),
                                  1, kHangMs);
        // A separate CustomerService uses the same fake backend; awaiting its GET, answered with
        // id 3, runs the event loop past the save's answer.
        CustomerService probe;
        QCOMPARE(awaitTask(probe.getCustomer(3)).id, qint64(3));
        QApplication::processEvents();
        // The late answer to the save showed no message and fired no saved callback.
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(*form.events, QStringList{"close"});
    }

    // --- birth date -----------------------------------------------------------

    void birthDatePicker_data() {
        QTest::addColumn<bool>("page");
        QTest::newRow("page") << true;
        QTest::newRow("panel") << false;
    }
    void birthDatePicker() {
        QFETCH(bool, page);
        CustomerFixture f;
        Form form = openForm(f, page);
        auto* dateField =
            child<BirthDateField>(form.widget, QStringLiteral("customerBirthDateField"));
        // Clicking the field opens the picker, which is looked up by object name anywhere under
        // the window.
        QTest::mouseClick(dateField, Qt::LeftButton);
        QCalendarWidget* calendar = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((calendar = f.window->findChild<QCalendarWidget*>(
                                      QStringLiteral("datePickerCalendar"))) != nullptr,
                                 kHangMs);
        const QDate today = QDate::currentDate();
        // With no date set, the picker starts 30*365 = 10950 days before today and allows dates
        // from 1900-01-01 up to today.
        QCOMPARE(calendar->selectedDate(), today.addDays(-30 * 365));
        QCOMPARE(calendar->minimumDate(), QDate(1900, 1, 1));
        QCOMPARE(calendar->maximumDate(), today);
        snapshot(f.window.get(), QStringLiteral("customer_date_picker"));
        // The date is selected on the calendar, and OK then commits it to the field and its label.
        calendar->setSelectedDate(QDate(1988, 7, 9));
        QTest::mouseClick(child<QPushButton>(f.window.get(), QStringLiteral("datePickerOk")),
                          Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(dateField->date(), std::optional(QDate(1988, 7, 9)), kHangMs);
        QCOMPARE(child<QLabel>(form.widget, QStringLiteral("customerBirthDateText"))->text(),
                 QStringLiteral("09/07/1988"));
        // The picker opens on the chosen date next time; cancelling keeps it.
        QTRY_VERIFY_WITH_TIMEOUT(
            !f.window->findChild<QCalendarWidget*>(QStringLiteral("datePickerCalendar")), kHangMs);
        QTest::mouseClick(dateField, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT((calendar = f.window->findChild<QCalendarWidget*>(
                                      QStringLiteral("datePickerCalendar"))) != nullptr,
                                 kHangMs);
        QCOMPARE(calendar->selectedDate(), QDate(1988, 7, 9));
        QTest::mouseClick(child<QPushButton>(f.window.get(), QStringLiteral("datePickerCancel")),
                          Qt::LeftButton);
        // Cancel closes the picker and leaves the held date as it was.
        QTRY_VERIFY_WITH_TIMEOUT(
            !f.window->findChild<QCalendarWidget*>(QStringLiteral("datePickerCalendar")), kHangMs);
        QCOMPARE(dateField->date(), std::optional(QDate(1988, 7, 9)));
        if (!page) {
            // Only the panel has the clear button; clearing resets the date to nullopt and the
            // label to its placeholder.
            press(form.widget, QStringLiteral("customerBirthDateClear"));
            QCOMPARE(dateField->date(), std::nullopt);
            QCOMPARE(child<QLabel>(form.widget, QStringLiteral("customerBirthDateText"))->text(),
                     QStringLiteral("Selecione a data"));
        }
    }
};

// QTEST_MAIN creates a QApplication, which these tests need because they build widgets.
QTEST_MAIN(TestCustomerForm)
#include "tst_customer_form.moc"
