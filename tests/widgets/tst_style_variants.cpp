// The named looks of the application style sheet: each one has its rule, and
// a widget that takes one draws as the theme says, with no sheet of its own.
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "program_look.h"
#include "widgets/common/labels.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

namespace {

constexpr int kLastVariant = int(Variant::DividerLine);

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
        QTest::newRow("sheet close button")
            << int(Kind::Button) << int(Variant::SheetCloseButton) << QRect(20, 20, 36, 36)
            << QPoint(38, 38) << AppTheme::surfaceMuted;
        QTest::newRow("search field") << int(Kind::LineEdit) << int(Variant::SearchField) << button
                                      << QPoint(24, 40) << AppTheme::surfaceAlt;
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
};

QTEST_MAIN(TestStyleVariants)
#include "tst_style_variants.moc"
