// The named looks of the application style sheet: each one has its rule, and
// a widget that takes one draws as the theme says, with no sheet of its own.
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "hang_wait.h"
#include "program_look.h"
#include "widgets/common/icon_tile.h"
#include "widgets/common/labels.h"
#include "widgets/common/note_box.h"
#include "widgets/common/soft_shadow.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/tone_disc.h"
#include "widgets/theme/app_theme.h"

namespace {

constexpr int kLastVariant = int(Variant::CardTitle);

enum class Kind { Button, LineEdit, Widget, ScrollArea, Frame };

// `variant` on a widget of `kind` at `area` inside a grey host, polished as
// a screen would be; the colour drawn at `point` of the host.
QColor drawnAt(Kind kind, Variant variant, const QRect& area, const QPoint& point) {
    QWidget host;
    host.resize(200, 80);
    setVariant(&host, Variant::Muted);
    QWidget* widget = nullptr;
    switch (kind) {
        case Kind::Button:
            widget = new QPushButton(&host);
            break;
        case Kind::LineEdit:
            widget = new QLineEdit(&host);
            break;
        case Kind::Widget:
            widget = new QWidget(&host);
            break;
        case Kind::ScrollArea:
            widget = new QScrollArea(&host);
            break;
        case Kind::Frame:
            widget = new QFrame(&host);
            break;
    }
    setVariant(widget, variant);
    widget->setGeometry(area);
    host.ensurePolished();
    widget->ensurePolished();
    return host.grab().toImage().pixelColor(point);
}

}  // namespace

class TestStyleVariants : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpLook(); }

    // A look the sheet does not name would leave its widgets unstyled.
    void everyVariantHasItsRule() {
        const QString sheet = AppTheme::applicationStyleSheet();
        QCOMPARE(qApp->styleSheet(), sheet);
        for (int v = 0; v <= kLastVariant; ++v) {
            const QString selector =
                QStringLiteral("[variant=\"%1\"]").arg(variantName(Variant(v)));
            QVERIFY2(!QLatin1String(variantName(Variant(v))).isEmpty(),
                     qPrintable(QString::number(v)));
            QVERIFY2(sheet.contains(selector), qPrintable(selector));
        }
    }

    void fills_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("variant");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QColor>("colour");
        const QRect button(20, 20, 120, 40);
        const QPoint inside(26, 40);  // within the padding, clear of any text
        QTest::newRow("primary button") << int(Kind::Button) << int(Variant::PrimaryButton)
                                        << button << inside << AppTheme::primary;
        QTest::newRow("floating button") << int(Kind::Button) << int(Variant::FloatingButton)
                                         << button << inside << AppTheme::primary;
        QTest::newRow("sheet close button")
            << int(Kind::Button) << int(Variant::SheetCloseButton) << QRect(20, 20, 36, 36)
            << QPoint(38, 38) << AppTheme::surfaceMuted;
        QTest::newRow("search field") << int(Kind::LineEdit) << int(Variant::SearchField) << button
                                      << QPoint(24, 40) << AppTheme::surfaceAlt;
        QTest::newRow("action button") << int(Kind::Button) << int(Variant::ActionButton) << button
                                       << inside << AppTheme::primary;
        QTest::newRow("outlined button") << int(Kind::Button) << int(Variant::OutlinedButton)
                                         << button << inside << QColor(Qt::white);
        QTest::newRow("option tile") << int(Kind::Button) << int(Variant::OptionTile) << button
                                     << inside << QColor(Qt::white);
        QTest::newRow("tinted") << int(Kind::Widget) << int(Variant::Tinted) << button << inside
                                << AppTheme::background;
        QTest::newRow("surface") << int(Kind::Widget) << int(Variant::Surface) << button << inside
                                 << QColor(Qt::white);
        // A scroll area fills itself with white unless its look lets the host show.
        QTest::newRow("clear scroll area") << int(Kind::ScrollArea) << int(Variant::Clear) << button
                                           << QPoint(60, 40) << AppTheme::surfaceMuted;
        QTest::newRow("surface scroll area") << int(Kind::ScrollArea) << int(Variant::Surface)
                                             << button << QPoint(60, 40) << QColor(Qt::white);
        QTest::newRow("sheet handle") << int(Kind::Widget) << int(Variant::SheetHandle)
                                      << QRect(20, 20, 40, 4) << QPoint(40, 21) << AppTheme::border;
        QTest::newRow("border line") << int(Kind::Frame) << int(Variant::BorderLine)
                                     << QRect(0, 30, 200, 1) << QPoint(100, 30) << AppTheme::border;
        QTest::newRow("divider line")
            << int(Kind::Frame) << int(Variant::DividerLine) << QRect(0, 30, 200, 1)
            << QPoint(100, 30) << AppTheme::divider;
    }

    void fills() {
        QFETCH(int, kind);
        QFETCH(int, variant);
        QFETCH(QRect, area);
        QFETCH(QPoint, point);
        QFETCH(QColor, colour);
        QCOMPARE(drawnAt(Kind(kind), Variant(variant), area, point), colour);
    }

    void text_data() {
        QTest::addColumn<int>("variant");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("heading") << int(Variant::Heading) << 20 << true << AppTheme::text;
        QTest::newRow("title") << int(Variant::Title) << 18 << true << AppTheme::text;
        QTest::newRow("section title")
            << int(Variant::SectionTitle) << 16 << true << AppTheme::text;
        QTest::newRow("body") << int(Variant::Body) << 15 << false << AppTheme::textSecondary;
        QTest::newRow("hint") << int(Variant::Hint) << 13 << false << AppTheme::textMuted;
        QTest::newRow("note") << int(Variant::Note) << 12 << false << AppTheme::textMuted;
        QTest::newRow("empty text")
            << int(Variant::EmptyText) << 16 << false << AppTheme::textMuted;
        QTest::newRow("error text")
            << int(Variant::ErrorText) << 16 << false << AppTheme::dangerStrong;
        QTest::newRow("on dark text")
            << int(Variant::OnDarkText) << 14 << false << QColor(Qt::white);
        QTest::newRow("on primary title")
            << int(Variant::OnPrimaryTitle) << 20 << true << QColor(Qt::white);
        QTest::newRow("status title")
            << int(Variant::StatusTitle) << 15 << true << AppTheme::textSecondary;
        QTest::newRow("status figure")
            << int(Variant::StatusFigure) << 26 << true << AppTheme::textSecondary;
        QTest::newRow("on dark strong text")
            << int(Variant::OnDarkStrongText) << 15 << true << QColor(Qt::white);
        QTest::newRow("card title") << int(Variant::CardTitle) << 17 << true << AppTheme::text;
        // A figure given no tone is neutral.
        QTest::newRow("tone text") << int(Variant::ToneText) << 16 << true << AppTheme::textHint;
    }

    void text() {
        QFETCH(int, variant);
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        QFETCH(QColor, colour);
        QWidget host;
        QLabel* label = plainLabel(QStringLiteral("Texto"), Variant(variant), &host);
        label->ensurePolished();
        QVERIFY(label->styleSheet().isEmpty());
        QCOMPARE(label->font().pixelSize(), pixelSize);
        QCOMPARE(label->font().bold(), bold);
        QCOMPARE(label->palette().color(QPalette::WindowText), colour);
    }

    // At a width that ends a line between "R$" and its figure, a wrapping label
    // draws the amount whole on the next line and takes the height that needs,
    // while its text stays as written for whoever reads it.
    void amountsStayWholeWhereLinesWrap_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("change") << QStringLiteral("Devolva R$")
                                << QStringLiteral(" 1,57 de troco.");
        QTest::newRow("negative") << QStringLiteral("Saldo de R$")
                                  << QStringLiteral(" -12,00 na conta do cliente.");
    }

    void amountsStayWholeWhereLinesWrap() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        const QString text = before + after;
        QWidget host;
        host.resize(600, 400);
        QLabel* kept = plainLabel(text, Variant::Body, &host);
        auto* plain = new QLabel(text, &host);
        auto* joined = new QLabel(
            QString(text).replace(QStringLiteral("R$ "), QStringLiteral("R$\u00A0")), &host);
        for (QLabel* label : {plain, joined}) {
            label->setTextFormat(Qt::PlainText);
            setVariant(label, Variant::Body);
        }
        host.show();
        const int width = kept->fontMetrics().horizontalAdvance(before) + 4;
        for (QLabel* label : {kept, plain, joined}) label->setWordWrap(true);
        const int height = joined->heightForWidth(width);
        for (QLabel* label : {kept, plain, joined}) label->setFixedSize(width, height);
        QCOMPARE(kept->text(), text);
        const QImage whole = joined->grab().toImage();
        QVERIFY2(plain->grab().toImage() != whole, "the width must end a line after \"R$\"");
        QCOMPARE(kept->grab().toImage(), whole);
        QVERIFY(kept->heightForWidth(width) >= joined->heightForWidth(width));
    }

    // Every box in every tone draws the tone's fill inside and its edge on the
    // rim (a plain box and a chip have none); a box given no tone is neutral.
    void toneBoxes_data() {
        QTest::addColumn<int>("variant");
        QTest::addColumn<int>("tone");
        QTest::addColumn<bool>("toned");
        const Variant boxes[] = {Variant::Box, Variant::Panel, Variant::PlainBox, Variant::Chip};
        const Tone tones[] = {Tone::Neutral, Tone::Info, Tone::Success, Tone::Warning,
                              Tone::Danger};
        for (const Variant v : boxes) {
            QTest::addRow("%s without a tone", variantName(v)) << int(v) << 0 << false;
            for (const Tone t : tones)
                QTest::addRow("%s %s", variantName(v), toneName(t)) << int(v) << int(t) << true;
        }
    }

    void toneBoxes() {
        QFETCH(int, variant);
        QFETCH(int, tone);
        QFETCH(bool, toned);
        QWidget host;
        host.resize(200, 80);
        setVariant(&host, Variant::Muted);
        // A plain QWidget: the box must draw its own background.
        auto* box = new QWidget(&host);
        box->setGeometry(20, 20, 120, 40);
        if (toned)
            setVariant(box, Variant(variant), Tone(tone));
        else
            setVariant(box, Variant(variant));
        QVERIFY(box->styleSheet().isEmpty());
        const QImage drawn = host.grab().toImage();
        QCOMPARE(drawn.pixelColor(80, 40), AppTheme::toneFill(Tone(tone)));
        const bool edged =
            Variant(variant) != Variant::PlainBox && Variant(variant) != Variant::Chip;
        const QColor rim = edged ? AppTheme::toneEdge(Tone(tone)) : AppTheme::toneFill(Tone(tone));
        QCOMPARE(drawn.pixelColor(80, 20), rim);
        // The rounded corner lets the host show.
        QCOMPARE(drawn.pixelColor(20, 20), AppTheme::surfaceMuted);
    }

    // The toned buttons, bars and figures take the tone's colour, and the
    // same look taken again without a tone shows its own colour: a tone given
    // before does not linger (the payment bar turns back from orange to green).
    void tonedLooks_data() {
        QTest::addColumn<int>("variant");
        QTest::addColumn<Tone>("tone");
        QTest::addColumn<QColor>("toned");
        QTest::addColumn<QColor>("plain");
        QTest::newRow("action danger")
            << int(Variant::ActionButton) << Tone::Danger << AppTheme::danger << AppTheme::primary;
        QTest::newRow("action success") << int(Variant::ActionButton) << Tone::Success
                                        << AppTheme::success << AppTheme::primary;
        QTest::newRow("thin progress warning") << int(Variant::ThinProgress) << Tone::Warning
                                               << AppTheme::warning << AppTheme::primary;
        QTest::newRow("thin progress info")
            << int(Variant::ThinProgress) << Tone::Info << AppTheme::info << AppTheme::primary;
        QTest::newRow("count pill warning")
            << int(Variant::CountPill) << Tone::Warning << AppTheme::warning << AppTheme::primary;
    }

    void tonedLooks() {
        QFETCH(int, variant);
        QFETCH(Tone, tone);
        QFETCH(QColor, toned);
        QFETCH(QColor, plain);
        QWidget host;
        host.resize(200, 80);
        setVariant(&host, Variant::Muted);
        QWidget* widget = nullptr;
        if (Variant(variant) == Variant::ThinProgress) {
            auto* bar = new QProgressBar(&host);
            bar->setTextVisible(false);
            bar->setRange(0, 100);
            bar->setValue(100);
            widget = bar;
        } else if (Variant(variant) == Variant::CountPill) {
            widget = new QLabel(&host);
        } else {
            widget = new QPushButton(&host);
        }
        widget->setGeometry(20, 20, 120, 40);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QPoint inside(28, 40);
        setVariant(widget, Variant(variant), tone);
        QVERIFY(widget->styleSheet().isEmpty());
        QCOMPARE(host.grab().toImage().pixelColor(inside), toned);
        setVariant(widget, Variant(variant));
        QCOMPARE(host.grab().toImage().pixelColor(inside), plain);
    }

    // A disabled action is grey in every tone, never a live colour.
    void disabledActionIsGreyInEveryTone() {
        for (const Tone tone : {Tone::Danger, Tone::Success, Tone::Info}) {
            QWidget host;
            host.resize(200, 80);
            auto* button = new QPushButton(&host);
            button->setGeometry(20, 20, 120, 40);
            setVariant(button, Variant::ActionButton, tone);
            button->setEnabled(false);
            QCOMPARE(host.grab().toImage().pixelColor(28, 40), AppTheme::outline);
        }
    }

    // The till's floating "Adicionar Produto" is off while the start's
    // findings are checked: it must read as off, not as a live button.
    void disabledFloatingButtonIsGrey() {
        QWidget host;
        host.resize(200, 80);
        auto* button = new QPushButton(&host);
        button->setGeometry(20, 20, 120, 40);
        setVariant(button, Variant::FloatingButton);
        button->setEnabled(false);
        QCOMPARE(host.grab().toImage().pixelColor(40, 40), AppTheme::outline);
    }

    // The lines and drop-downs of a filter sheet are outlined in grey, and a
    // field outside such a sheet keeps the general look.
    void outlinedFieldsReachTheSheetsFields() {
        QWidget host;
        host.resize(300, 140);
        setVariant(&host, Variant::Surface);
        auto* sheet = new QWidget(&host);
        sheet->setGeometry(0, 0, 300, 70);
        setVariant(sheet, Variant::OutlinedFields);
        auto* inside = new QLineEdit(sheet);
        inside->setGeometry(10, 10, 200, 44);
        auto* outside = new QLineEdit(&host);
        outside->setGeometry(10, 80, 200, 44);
        const QImage drawn = host.grab().toImage();
        QCOMPARE(drawn.pixelColor(100, 10), AppTheme::outline);
        QCOMPARE(drawn.pixelColor(100, 80), AppTheme::textHint);
    }

    // An icon tile paints its fill within rounded corners and takes a new one.
    void iconTilePaintsItsFill() {
        QWidget host;
        host.resize(100, 100);
        setVariant(&host, Variant::Surface);
        auto* tile = new IconTile(QString(), Qt::white, 20, AppTheme::info, 48, 12, &host);
        tile->move(10, 10);
        QCOMPARE(tile->size(), QSize(48, 48));
        QVERIFY(tile->styleSheet().isEmpty());
        QImage drawn = host.grab().toImage();
        QCOMPARE(drawn.pixelColor(34, 12), AppTheme::info);
        QCOMPARE(drawn.pixelColor(10, 10), QColor(Qt::white));
        tile->setFill(AppTheme::warning);
        drawn = host.grab().toImage();
        QCOMPARE(drawn.pixelColor(34, 12), AppTheme::warning);
    }

    // The looks in a tone take its colours: a tile its fill, a filled button
    // and a figure its strong colour; a text button the brand green without one.
    void toneLooks_data() {
        QTest::addColumn<int>("tone");
        for (const Tone t : {Tone::Neutral, Tone::Info, Tone::Success, Tone::Warning, Tone::Danger})
            QTest::addRow("%s", toneName(t)) << int(t);
    }

    void toneLooks() {
        QFETCH(int, tone);
        const Tone t = Tone(tone);
        QWidget host;
        host.resize(240, 120);
        setVariant(&host, Variant::Muted);
        auto* tile = new QLabel(&host);
        tile->setGeometry(10, 10, 48, 48);
        setVariant(tile, Variant::IconTile, t);
        auto* solid = new QPushButton(&host);
        solid->setGeometry(80, 10, 120, 40);
        setVariant(solid, Variant::SolidButton, t);
        auto* figure = new QLabel(QStringLiteral("12%"), &host);
        figure->move(10, 80);
        setVariant(figure, Variant::ToneText, t);
        auto* link = new QPushButton(QStringLiteral("Tentar"), &host);
        link->move(100, 76);
        setVariant(link, Variant::TextLink, t);
        for (QWidget* w : host.findChildren<QWidget*>()) {
            w->ensurePolished();
            QVERIFY(w->styleSheet().isEmpty());
        }
        const QImage drawn = host.grab().toImage();
        QCOMPARE(drawn.pixelColor(34, 34), AppTheme::toneFill(t));
        QCOMPARE(drawn.pixelColor(10, 10), AppTheme::surfaceMuted);  // rounded off
        QCOMPARE(drawn.pixelColor(84, 30), AppTheme::toneColour(t));
        QCOMPARE(figure->palette().color(QPalette::WindowText), AppTheme::toneColour(t));
        QCOMPARE(figure->font().pixelSize(), 16);
        QCOMPARE(link->palette().color(QPalette::ButtonText), AppTheme::toneColour(t));

        solid->setEnabled(false);
        QCOMPARE(host.grab().toImage().pixelColor(84, 30), AppTheme::outline);
    }

    void linkWithoutToneIsGreen() {
        QWidget host;
        auto* link = new QPushButton(QStringLiteral("Cadastrar"), &host);
        setVariant(link, Variant::TextLink);
        link->ensurePolished();
        QCOMPARE(link->palette().color(QPalette::ButtonText), AppTheme::primary);
        QCOMPARE(link->font().pixelSize(), 14);
    }

    // The text of a side action greys out with its button, with no sheet of
    // its own to restyle on each change.
    void sideActionTextFollowsItsButton() {
        QWidget host;
        host.resize(240, 80);
        auto* button = new QPushButton(&host);
        button->setGeometry(10, 10, 200, 46);
        setVariant(button, Variant::SideAction);
        auto* row = new QHBoxLayout(button);
        auto* text = new QLabel(QStringLiteral("Cliente"), button);
        row->addWidget(text);
        host.ensurePolished();
        text->ensurePolished();
        QCOMPARE(text->font().pixelSize(), 14);
        QCOMPARE(text->font().weight(), QFont::DemiBold);
        QCOMPARE(text->palette().color(QPalette::Active, QPalette::WindowText), AppTheme::text);
        button->setEnabled(false);
        QVERIFY(!text->isEnabled());
        QCOMPARE(text->palette().color(QPalette::Disabled, QPalette::WindowText),
                 AppTheme::textHint);
        QCOMPARE(host.grab().toImage().pixelColor(100, 12), QColor(Qt::white));
    }

    // A disc is round whatever its size: its fill reaches the rim at the middle
    // of each side and leaves the corners to what lies behind.
    void discsAreRound_data() {
        QTest::addColumn<int>("diameter");
        QTest::newRow("legend dot") << 12;
        QTest::newRow("row state") << 40;
        QTest::newRow("question head") << 72;
    }

    void discsAreRound() {
        QFETCH(int, diameter);
        QWidget host;
        host.resize(2 * diameter + 30, diameter + 20);
        setVariant(&host, Variant::Surface);
        QLabel* disc =
            iconDisc(QStringLiteral("pending"), Tone::Warning, diameter / 2, diameter, &host);
        disc->move(10, 10);
        QWidget* dot = toneDot(Tone::Info, diameter, &host);
        dot->move(diameter + 20, 10);
        QCOMPARE(disc->size(), QSize(diameter, diameter));
        QVERIFY(!disc->pixmap().isNull());
        const QImage drawn = host.grab().toImage();
        const int r = diameter / 2;
        QCOMPARE(drawn.pixelColor(10 + 2, 10 + r), AppTheme::warningContainer);
        QCOMPARE(drawn.pixelColor(10, 10), QColor(Qt::white));
        QCOMPARE(drawn.pixelColor(diameter + 20 + r, 10 + r), AppTheme::info);
        QCOMPARE(drawn.pixelColor(diameter + 20, 10), QColor(Qt::white));
    }

    // A status reads the same wherever it shows: these are the colours of the
    // sale and credit statuses, the chips, amounts and cards that show them.
    void statusTonesKeepTheirColours_data() {
        QTest::addColumn<Tone>("tone");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("success") << Tone::Success << QColor(0x4C, 0xAF, 0x50)
                                 << QColor(0xE8, 0xF5, 0xE9);
        QTest::newRow("warning") << Tone::Warning << QColor(0xFF, 0x98, 0x00)
                                 << QColor(0xFF, 0xF3, 0xE0);
        QTest::newRow("danger") << Tone::Danger << QColor(0xF4, 0x43, 0x36)
                                << QColor(0xFF, 0xEB, 0xEE);
        QTest::newRow("neutral") << Tone::Neutral << QColor(0x9E, 0x9E, 0x9E)
                                 << QColor(0xFA, 0xFA, 0xFA);
    }

    void statusTonesKeepTheirColours() {
        QFETCH(Tone, tone);
        QFETCH(QColor, colour);
        QFETCH(QColor, fill);
        QCOMPARE(AppTheme::toneColour(tone), colour);
        QCOMPARE(AppTheme::toneFill(tone), fill);
    }

    // Each tone is told apart by its fill, edge and ink.
    void tonesDiffer() {
        const Tone tones[] = {Tone::Neutral, Tone::Info, Tone::Success, Tone::Warning,
                              Tone::Danger};
        for (const Tone a : tones) {
            for (const Tone b : tones) {
                if (a == b) continue;
                QVERIFY(AppTheme::toneFill(a) != AppTheme::toneFill(b));
                QVERIFY(AppTheme::toneColour(a) != AppTheme::toneColour(b));
                QVERIFY(AppTheme::toneInk(a) != AppTheme::toneInk(b));
            }
        }
    }

    // A note shows server words as given, in its tone's ink on its tone's fill.
    void noteShowsPlainTextInItsTone() {
        QWidget host;
        host.resize(320, 120);
        setVariant(&host, Variant::Surface);
        const QString words = QStringLiteral("<b>Falha</b> & cia");
        const NoteBox note = noteBox(Tone::Danger, words, &host, QStringLiteral("error_outline"));
        note.box->setGeometry(10, 10, 300, 60);
        QCOMPARE(note.box->parentWidget(), &host);
        QCOMPARE(note.text->text(), words);
        QCOMPARE(note.text->textFormat(), Qt::PlainText);
        QVERIFY(note.text->wordWrap());
        QVERIFY(note.icon);
        QVERIFY(!note.icon->pixmap().isNull());
        note.text->ensurePolished();
        QCOMPARE(note.text->palette().color(QPalette::WindowText), AppTheme::dangerText);
        QCOMPARE(note.text->font().pixelSize(), 14);
        QVERIFY(note.box->styleSheet().isEmpty());
        QVERIFY(note.text->styleSheet().isEmpty());
        QCOMPARE(host.grab().toImage().pixelColor(12, 40), AppTheme::dangerContainer);

        const NoteBox plain = noteBox(Tone::Info, QStringLiteral("Dica"), &host);
        QVERIFY(!plain.icon);
        plain.text->ensurePolished();
        QCOMPARE(plain.text->palette().color(QPalette::WindowText), AppTheme::onInfoContainer);
    }

    // A widget already on screen that changes its look shows the new one.
    void changeOnAShownWidget() {
        QWidget host;
        host.resize(100, 60);
        auto* child = new QWidget(&host);
        child->setGeometry(10, 10, 80, 40);
        setVariant(child, Variant::Surface);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(host.grab().toImage().pixelColor(50, 30), QColor(Qt::white));
        setVariant(child, Variant::Tinted);
        QCOMPARE(host.grab().toImage().pixelColor(50, 30), AppTheme::background);
    }

    // A card's shadow stays under it: it follows the card into its list,
    // moves and hides with it, draws darker near the card than away from
    // it, and goes when the card goes.
    void softShadowFollowsItsCard() {
        QWidget list;
        list.resize(400, 300);
        setVariant(&list, Variant::Muted);
        auto* card = new QWidget;
        card->setAttribute(Qt::WA_StyledBackground);
        setVariant(card, Variant::Card);
        auto* shadow = new SoftShadow(card, 12, 12, QPoint(0, 2), QColor(0, 0, 0, 40));
        QPointer<SoftShadow> guard(shadow);
        QVERIFY(!shadow->isVisible());

        card->setParent(&list);
        card->setGeometry(40, 40, 200, 100);
        card->show();
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCOMPARE(shadow->parentWidget(), &list);
        QVERIFY(shadow->isVisible());
        QCOMPARE(shadow->geometry(), QRect(28, 30, 224, 124));
        // Under the card, not over it.
        QVERIFY(list.children().indexOf(shadow) < list.children().indexOf(card));

        const QImage drawn = list.grab().toImage();
        const QColor ground = drawn.pixelColor(5, 5);
        const QColor nearEdge = drawn.pixelColor(140, 142);
        const QColor farOut = drawn.pixelColor(140, 152);
        QVERIFY2(nearEdge.lightness() < ground.lightness(), qPrintable(nearEdge.name()));
        QVERIFY(nearEdge.lightness() < farOut.lightness());

        card->move(100, 120);
        QCOMPARE(shadow->geometry().topLeft(), QPoint(88, 110));
        card->hide();
        QVERIFY(!shadow->isVisible());
        delete card;
        QTRY_VERIFY(!guard);
    }
};

QTEST_MAIN(TestStyleVariants)
#include "tst_style_variants.moc"
