/*
 * Tests the page where a signed-in account picks its company, and what the choice does. Each test
 * that shows a page makes a ScreenFixture, registers replies for the page's requests on its fake
 * backend and opens a CompanySelectionScreen over a list of Company values, an administrator flag
 * and the email and password the page later sends. The checks then cover the texts of the header
 * and the cards, the frameless window's title strip, the badge colours, choosing by mouse or
 * keyboard, the sign-in body and its failures, how logos load, and the layout at two window sizes.
 * Labels are found by object name and read only when visible.
 */
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>

#include "../home/screen_fixture.h"
#include "hang_wait.h"
#include "screens/auth/company_selection_screen.h"
#include "services/api_service.h"

using namespace screen_test;

namespace {

// Every company starts active with no trade name; tests change the other fields afterwards. For
// example, company(3, "Mercadinho Ltda", "Mercadinho da Maria") makes a card that shows the trade
// name and puts "Mercadinho Ltda" in the legal name label.
Company company(qint64 id, const QString& name, std::optional<QString> tradeName = {}) {
    Company c;
    c.id = id;
    c.name = name;
    c.tradeName = std::move(tradeName);
    c.isActive = true;
    return c;
}

// Searched recursively by object name. The tests take at(0) and at(1) as the first and second
// company in the list passed to openPage.
QList<QWidget*> cards(QWidget* page) {
    return page->findChildren<QWidget*>(QStringLiteral("companyCard"));
}

// Yields an empty string both when the label is missing and when it is hidden within root, so an
// empty string in a data row means "not shown". isVisibleTo measures against root, not the screen.
QString textIn(QWidget* root, const char* name) {
    auto* label = root->findChild<QLabel*>(QString::fromLatin1(name));
    return label && label->isVisibleTo(root) ? label->text() : QString();
}

// An 8 by 8 red image encoded as PNG in memory, so the fake backend can serve a real picture to
// the logos test.
QByteArray pngBytes() {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The page keeps the email and password and sends them with the chosen company's id; the fixture
// puts the page in its window.
CompanySelectionScreen* openPage(ScreenFixture& f, QList<Company> companies,
                                 bool superAdmin = false) {
    auto* page =
        new CompanySelectionScreen(std::move(companies), superAdmin,
                                   QStringLiteral("dona@loja.com"), QStringLiteral("segredo1"));
    f.show(page);
    return page;
}

}  // namespace

class TestCompanySelection : public QObject {
    Q_OBJECT
private slots:
    // Sets the look once, before any test builds a page.
    void initTestCase() { setUpLook(); }

    void header_data() {
        QTest::addColumn<bool>("superAdmin");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        // The flag alone picks the title and subtitle; the notice below them appears only for the
        // super administrator.
        QTest::newRow("account of several companies") << false << "Selecione sua Empresa"
                                                      << "Escolha a empresa que deseja acessar";
        QTest::newRow("super administrator") << true << "Super Administrador"
                                             << "Você pode acessar qualquer empresa";
    }
    void header() {
        QFETCH(bool, superAdmin);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        ScreenFixture f;
        CompanySelectionScreen* page = openPage(f, {company(1, "A")}, superAdmin);
        QCOMPARE(textIn(page, "appBarTitle"), QStringLiteral("Selecionar Empresa"));
        QCOMPARE(textIn(page, "companySelectionTitle"), title);
        QCOMPARE(textIn(page, "companySelectionSubtitle"), subtitle);
        // For an ordinary account the notice is hidden, so textIn returns an empty string.
        QCOMPARE(textIn(page, "superAdminNoticeText"),
                 superAdmin
                     ? QStringLiteral(
                           "Como super administrador, você tem acesso total a todas as empresas")
                     : QString());
    }

    // The window is frameless: the page's title strip and bar move it; the
    // strip carries the window buttons, at the same place as on every page.
    void appBarActsAsTitleBar() {
        ScreenFixture f;
        CompanySelectionScreen* page = openPage(f, {company(1, "A")});
        // A fixed size and place, so the drag below can be checked as an exact shift of the
        // window's position.
        f.window->resize(900, 600);
        f.window->move(100, 100);
        QCoreApplication::processEvents();
        auto* bar = page->findChild<QWidget*>(QStringLiteral("companySelectionAppBar"));
        auto* title = page->findChild<QLabel*>(QStringLiteral("appBarTitle"));
        auto* drag = bar->findChild<QWidget*>(QStringLiteral("windowDragArea"));
        auto* strip = page->findChild<QWidget*>(QStringLiteral("titleStrip"));
        QVERIFY(strip);
        QCOMPARE(strip->height(), 48);
        auto* minimise = strip->findChild<QWidget*>(QStringLiteral("minimizeButton"));
        auto* maximise = strip->findChild<QWidget*>(QStringLiteral("maximizeButton"));
        auto* close = strip->findChild<QWidget*>(QStringLiteral("closeButton"));
        QVERIFY(drag && minimise && maximise && close);
        QVERIFY(minimise->x() < maximise->x() && maximise->x() < close->x());
        // The close button's right edge reaches the strip's right edge: the three buttons sit
        // flush right, minimise first.
        QCOMPARE(close->mapTo(strip, QPoint(close->width(), 0)).x(), strip->width());
        // The buttons do not push the title off the bar's middle.
        QVERIFY(std::abs(title->mapTo(bar, title->rect().center()).x() - bar->width() / 2) <= 1);

        // Dragging the bar (the title included) moves the window.
        const QPoint start = f.window->pos();
        // The press lands on the title, mapped into the drag area's coordinates, so the title
        // counts as part of the draggable bar.
        const QPoint local = title->mapTo(drag, title->rect().center());
        QTest::mousePress(drag, Qt::LeftButton, {}, local);
        // Built by hand so that the left button is reported as held in the event's buttons while
        // the pointer moves 40 right and 20 down.
        QMouseEvent move(QEvent::MouseMove, QPointF(local + QPoint(40, 20)),
                         QPointF(drag->mapToGlobal(local + QPoint(40, 20))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(drag, &move);
        QTest::mouseRelease(drag, Qt::LeftButton, {}, local + QPoint(40, 20));
        // The window follows the pointer exactly: a move of (40, 20) moves it by (40, 20).
        QCOMPARE(f.window->pos(), start + QPoint(40, 20));

        // A double click on the bar maximises, the maximise button restores, minimise minimises;
        // showNormal comes before the close click so that the check sees a visible window hidden.
        QTest::mouseDClick(drag, Qt::LeftButton, {}, local);
        QVERIFY(f.window->isMaximized());
        QTest::mouseClick(maximise, Qt::LeftButton);
        QVERIFY(!f.window->isMaximized());
        QTest::mouseClick(minimise, Qt::LeftButton);
        QVERIFY(f.window->isMinimized());
        f.window->showNormal();
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!f.window->isVisible());
    }

    // With no companies there are no cards, and a visible placeholder carries the "none found"
    // text.
    void emptyList() {
        ScreenFixture f;
        CompanySelectionScreen* page = openPage(f, {});
        QVERIFY(cards(page).isEmpty());
        auto* empty = page->findChild<QWidget*>(QStringLiteral("companyListEmpty"));
        QVERIFY(empty && empty->isVisibleTo(page));
        QStringList texts;
        for (auto* label : empty->findChildren<QLabel*>()) texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("Nenhuma empresa encontrada")));
    }

    // The rows expect the trade name shown when it is given, the legal name only when the trade
    // name differs from it, the plan named from its id whatever its case ("PREMIUM" gives
    // "Premium"), an unknown plan such as "gold" shown as it is, no plan read as "Básico", and a
    // badge only on inactive companies.
    void card_data() {
        QTest::addColumn<Company>("company");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("legalName");  // empty: not shown
        QTest::addColumn<QString>("subdomain");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("inactive");
        Company plain = company(1, "Mercadinho");
        QTest::newRow("name only, default plan") << plain << "Mercadinho"
                                                 << ""
                                                 << ""
                                                 << "Básico" << false;
        Company same = company(2, "Mercadinho", QStringLiteral("Mercadinho"));
        QTest::newRow("trade name equals name") << same << "Mercadinho"
                                                << ""
                                                << ""
                                                << "Básico" << false;
        Company both = company(3, "Mercadinho Ltda", QStringLiteral("Mercadinho da Maria"));
        both.subdomain = QStringLiteral("maria");
        both.planType = QStringLiteral("PREMIUM");
        QTest::newRow("trade name and subdomain") << both << "Mercadinho da Maria"
                                                  << "Mercadinho Ltda"
                                                  << "maria"
                                                  << "Premium" << false;
        Company inactive = company(4, "Loja Fechada");
        inactive.isActive = false;
        inactive.planType = QStringLiteral("gold");
        QTest::newRow("inactive, unknown plan") << inactive << "Loja Fechada"
                                                << ""
                                                << ""
                                                << "gold" << true;
        Company enterprise = company(5, "Rede");
        enterprise.planType = QStringLiteral("enterprise");
        QTest::newRow("enterprise") << enterprise << "Rede"
                                    << ""
                                    << ""
                                    << "Enterprise" << false;
    }
    void card() {
        QFETCH(Company, company);
        QFETCH(QString, shown);
        QFETCH(QString, legalName);
        QFETCH(QString, subdomain);
        QFETCH(QString, badge);
        QFETCH(bool, inactive);
        ScreenFixture f;
        // A single company, so the one card holds every label checked.
        CompanySelectionScreen* page = openPage(f, {company});
        QCOMPARE(cards(page).size(), 1);
        QWidget* card = cards(page).first();
        QCOMPARE(textIn(card, "companyDisplayName"), shown);
        QCOMPARE(textIn(card, "companyLegalName"), legalName);
        QCOMPARE(textIn(card, "companySubdomain"), subdomain);
        QCOMPARE(textIn(card, "companyPlanBadge"), badge);
        QCOMPARE(textIn(card, "companyInactiveBadge"),
                 inactive ? QStringLiteral("Inativa") : QString());
    }

    void planBadgeColours() {
        // Unknown plans are grey; the known ones each have their own colour.
        const auto grey = CompanySelectionScreen::planBadgeStyle(QStringLiteral("gold")).text;
        QSet<QRgb> colours;
        for (const char* plan : {"basic", "premium", "enterprise"}) {
            const QColor text =
                CompanySelectionScreen::planBadgeStyle(QString::fromLatin1(plan)).text;
            QVERIFY(text != grey);
            colours.insert(text.rgb());
        }
        // Three distinct colours: each known plan differs from the grey and also from the other
        // two.
        QCOMPARE(colours.size(), 3);
    }

    // "Premium" and "Básico" sit side by side in the list: their badges must
    // differ at a glance, not only by a shade of green.
    void basicAndPremiumBadgesAreToldApart() {
        const auto basic = CompanySelectionScreen::planBadgeStyle(QStringLiteral("basic"));
        const auto premium = CompanySelectionScreen::planBadgeStyle(QStringLiteral("premium"));
        // QColor::lightness runs from 0 to 255, so the two backgrounds must differ by more than
        // about a quarter of that range.
        QVERIFY(std::abs(basic.background.lightness() - premium.background.lightness()) > 60);
    }

    // Tab reaches the cards; Enter or Space chooses the focused one.
    void companyIsChosenByKeyboard_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Enter") << int(Qt::Key_Return);
    }
    void companyIsChosenByKeyboard() {
        QFETCH(int, key);
        ScreenFixture f;
        // The fake backend answers the sign-in with the reply signedIn("admin") builds.
        f.session.backend.on("POST", QStringLiteral("simple_auth.php"), signedIn("admin"));
        CompanySelectionScreen* page = openPage(f, {company(4, "A"), company(9, "B")});
        f.window->activateWindow();
        // The window must be active before keys reach the focused card.
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        QWidget* second = cards(page).at(1);
        // Tab reaches the card only if its focus policy includes TabFocus.
        QVERIFY(second->focusPolicy() & Qt::TabFocus);
        second->setFocus(Qt::TabFocusReason);
        QTest::keyClick(second, Qt::Key(key));
        QTRY_COMPARE(f.currentPageName(), QStringLiteral("/home"));
        const QJsonObject body = f.session.backend.last().jsonBody();
        // The id travels as a string; the second card is company 9.
        QCOMPARE(body.value(QStringLiteral("company_id")).toString(), QStringLiteral("9"));
    }

    // The page came up with nothing focused: typed keys and Enter went
    // nowhere. It opens on the first company; Enter sent to the window picks it.
    void firstCompanyTakesTheKeyboard() {
        ScreenFixture f;
        f.session.backend.on("POST", QStringLiteral("simple_auth.php"), signedIn("admin"));
        CompanySelectionScreen* page = openPage(f, {company(4, "A"), company(9, "B")});
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        // Focus can reach the first card only after the page is shown and events have run, hence
        // the retrying comparison.
        QTRY_COMPARE(QApplication::focusWidget(), cards(page).at(0));
        // Sent to the window, not to a widget, so the key goes wherever focus is.
        QTest::keyClick(f.window->windowHandle(), Qt::Key_Return);
        QTRY_COMPARE(f.currentPageName(), QStringLiteral("/home"));
        const QJsonObject body = f.session.backend.last().jsonBody();
        QCOMPARE(body.value(QStringLiteral("company_id")).toString(), QStringLiteral("4"));
    }

    void choosingACompanySignsIn() {
        ScreenFixture f;
        f.session.backend.on("POST", QStringLiteral("simple_auth.php"), signedIn("admin"));
        Company inactive = company(9, "Inativa Ltda");
        inactive.isActive = false;  // can still be chosen
        CompanySelectionScreen* page = openPage(f, {company(4, "A"), inactive});
        QTest::mouseClick(cards(page).at(1), Qt::LeftButton);
        // Loading starts as soon as the click arrives; the later click on the first card is
        // ignored, which the request count of 1 confirms.
        QVERIFY(page->isLoading());
        QTest::mouseClick(cards(page).at(0), Qt::LeftButton);  // ignored while busy
        QTRY_COMPARE(f.currentPageName(), QStringLiteral("/home"));
        // After sign-in the stack holds one page: the selection page is not left beneath home.
        QCOMPARE(f.navigator()->depth(), 1);
        QCOMPARE(f.session.backend.count("POST", QStringLiteral("simple_auth.php")), 1);
        const QJsonObject body = f.session.backend.last().jsonBody();
        QCOMPARE(body.value(QStringLiteral("email")).toString(), QStringLiteral("dona@loja.com"));
        QCOMPARE(body.value(QStringLiteral("password")).toString(), QStringLiteral("segredo1"));
        QCOMPARE(body.value(QStringLiteral("company_id")).toString(), QStringLiteral("9"));
        QVERIFY(f.auth()->user());
        QCOMPARE(f.auth()->user()->userType, QStringLiteral("admin"));
        // The token in the reply is kept as the API's auth token.
        QCOMPARE(ApiService::authToken(), std::optional<QString>(QStringLiteral("tok-1")));
    }

    // The cart belongs to the company that filled it: choosing another one
    // (by keyboard, as the window delivers it) empties the till and ends its
    // credit mode; choosing the same company again keeps it.
    void anotherCompanyStartsWithAnEmptyCart_data() {
        QTest::addColumn<int>("card");
        QTest::addColumn<qint64>("companyId");
        QTest::addColumn<bool>("emptied");
        QTest::newRow("another company") << 1 << qint64(9) << true;
        QTest::newRow("the same company") << 0 << qint64(3) << false;
    }
    void anotherCompanyStartsWithAnEmptyCart() {
        QFETCH(int, card);
        QFETCH(qint64, companyId);
        QFETCH(bool, emptied);
        ScreenFixture f;
        f.auth()->setCurrentUser(userOfType(QStringLiteral("admin")));  // user 7, company 3
        SalesProvider* cart = provider<SalesProvider>();
        cart->addItem(SaleItem{.productId = 17,
                               .productName = QStringLiteral("Leite"),
                               .unitPrice = 5,
                               .quantity = 2});
        // The cart holds two items and is in credit mode before the page opens, so both can be
        // seen kept or cleared.
        cart->setFiadoMode({{QStringLiteral("id"), 4}}, {{QStringLiteral("available"), 100.0}});
        // The reply's user carries the row's company id, so afterwards the signed-in user belongs
        // to the chosen company; the "same company" row uses 3, the current user's.
        const QByteArray user =
            "{\"id\":7,\"name\":\"Dona Maria\",\"email\":\"dona@loja.com\","
            "\"user_type\":\"admin\",\"company_id\":" +
            QByteArray::number(companyId) + ",\"is_active\":1}";
        f.session.backend.on("POST", QStringLiteral("simple_auth.php"),
                             FakeReply::json(200, "{\"success\":true,\"data\":{\"user\":" + user +
                                                      ",\"token\":\"tok-1\"}}"));
        CompanySelectionScreen* page = openPage(f, {company(3, "A"), company(9, "B")});
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        // The chosen card is focused and Enter goes to the window, as a keyboard user would send
        // it.
        cards(page).at(card)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f.window->windowHandle(), Qt::Key_Return);
        QTRY_COMPARE(f.currentPageName(), QStringLiteral("/home"));
        QCOMPARE(f.auth()->user()->companyId, std::optional<qint64>(companyId));
        // Another company empties the items and leaves credit mode; the same company keeps both.
        QCOMPARE(cart->saleItems().isEmpty(), emptied);
        QCOMPARE(cart->isFiadoMode(), !emptied);
    }

    // Rows: a refusal shows the server's message, a refusal without one shows a fixed text, HTTP
    // 500 shows a connection error, and a success that asks again for a company counts as a
    // failure.
    void failures_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("error");
        QTest::newRow("refused with message")
            << FakeReply::json(200, "{\"success\":false,\"message\":\"Empresa bloqueada\"}")
            << "Empresa bloqueada";
        QTest::newRow("refused without message")
            << FakeReply::json(200, "{\"success\":false}") << "Erro no login";
        QTest::newRow("server failure") << FakeReply::json(500, "{}") << "Erro de conexão";
        QTest::newRow("asks for a company again")
            << FakeReply::json(200,
                               "{\"success\":true,\"data\":{\"requires_company_selection\":true,"
                               "\"companies\":[]}}")
            << "Erro ao selecionar empresa";
    }
    void failures() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, error);
        ScreenFixture f;
        f.session.backend.on("POST", QStringLiteral("simple_auth.php"), reply);
        CompanySelectionScreen* page = openPage(f, {company(1, "A"), company(2, "B")});
        QTest::mouseClick(cards(page).at(0), Qt::LeftButton);
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(textIn(page, "companySelectionErrorText"), error);
        // After a failure the page stays with both cards, no user is signed in and nothing is
        // stored in the session.
        QCOMPARE(f.currentPageName(), QStringLiteral("companySelectionScreen"));
        QCOMPARE(cards(page).size(), 2);
        QVERIFY(!f.auth()->user());
        QVERIFY(f.session.store().keys().isEmpty());
        // The next tap clears the error while it runs.
        QTest::mouseClick(cards(page).at(1), Qt::LeftButton);
        // The error is cleared as soon as the click arrives, before the reply comes back.
        QCOMPARE(textIn(page, "companySelectionErrorText"), QString());
        QTRY_VERIFY(!page->isLoading());
    }

    // Logos come only from web addresses; anything else, or a failure, keeps the icon.
    void logos_data() {
        QTest::addColumn<QString>(
            "path");  // on the fake backend, or a full address when it has ":"
        QTest::addColumn<bool>("picture");
        QTest::addColumn<int>("requests");
        // Rows: an http logo is requested once; a 404 and a text reply are requested but leave the
        // icon; file, relative and data addresses are never requested.
        QTest::newRow("picture over http") << "/logos/a.png" << true << 1;
        QTest::newRow("missing picture") << "/logos/none.png" << false << 1;
        QTest::newRow("not a picture") << "/logos/text.png" << false << 1;
        QTest::newRow("local file") << "file:///etc/hostname" << false << 0;
        QTest::newRow("relative path") << "logos/a.png" << false << 0;
        QTest::newRow("data address") << "data:image/png;base64,AAAA" << false << 0;
    }
    void logos() {
        QFETCH(QString, path);
        QFETCH(bool, picture);
        QFETCH(int, requests);
        ScreenFixture f;
        f.session.backend.on("GET", QStringLiteral("/logos/a.png"),
                             FakeReply::raw(200, pngBytes(), "image/png"));
        f.session.backend.on("GET", QStringLiteral("/logos/none.png"),
                             FakeReply::raw(404, "", "text/html"));
        f.session.backend.on("GET", QStringLiteral("/logos/text.png"),
                             FakeReply::raw(200, "oi", "text/plain"));
        Company c = company(1, "A");
        // A path beginning with "/" gets the fake backend's base address in front; anything else
        // is used as it stands.
        c.logoPath = path.startsWith(u'/') ? f.session.backend.baseUrl() + path : path;
        CompanySelectionScreen* page = openPage(f, {c});
        auto* avatar = page->findChild<QWidget*>(QStringLiteral("companyAvatar"));
        // Waits for the expected requests and picture; the processEvents after it lets late
        // replies land, so the exact checks below also catch extra requests or a picture set
        // wrongly.
        if (requests) QTRY_COMPARE(f.session.backend.requests().size(), requests);
        if (picture) QTRY_VERIFY(avatar->property("hasPicture").toBool());
        QCoreApplication::processEvents();
        QCOMPARE(avatar->property("hasPicture").toBool(), picture);
        QCOMPARE(f.session.backend.requests().size(), requests);
        // The logo request carries no Authorization header.
        if (requests) QVERIFY(!f.session.backend.last().hasHeader("Authorization"));
    }

    void rendering_data() {
        QTest::addColumn<QSize>("size");
        // The opening size and the minimum size the window allows.
        QTest::newRow("opening size") << QSize(1280, 800);
        QTest::newRow("minimum size") << QSize(900, 600);
    }
    void rendering() {
        QFETCH(QSize, size);
        ScreenFixture f;
        f.session.backend.on(
            "POST", QStringLiteral("simple_auth.php"),
            FakeReply::json(200, "{\"success\":false,\"message\":\"Empresa bloqueada\"}"));
        Company a = company(1, "Mercadinho Ltda", QStringLiteral("Mercadinho da Maria"));
        a.subdomain = QStringLiteral("maria");
        a.planType = QStringLiteral("premium");
        Company b = company(2, "Padaria Pão Quente");
        b.isActive = false;
        Company c = company(3, "Rede Sul", QStringLiteral("Rede Sul Atacado"));
        c.planType = QStringLiteral("enterprise");
        // Three varied cards for a super administrator; clicking the inactive one brings up the
        // error text, so it shows in the rendering.
        CompanySelectionScreen* page = openPage(f, {a, b, c}, true);
        f.window->resize(size);
        QTest::mouseClick(cards(page).at(1), Qt::LeftButton);
        QTRY_VERIFY(!page->isLoading());
        QCoreApplication::processEvents();
        // No card is wider than the window at either size.
        for (QWidget* card : cards(page)) QVERIFY(card->width() <= size.width());
        // A screenshot is saved only when the variable names a directory.
        const QString dir = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            f.window->grab().save(QStringLiteral("%1/companies_%2x%3.png")
                                      .arg(dir)
                                      .arg(size.width())
                                      .arg(size.height()));
    }
};

// QTEST_MAIN makes the QApplication the widget tests need.
QTEST_MAIN(TestCompanySelection)
#include "tst_company_selection.moc"
