/*
 * Builds the pieces the sign-up pages are assembled from. These are labels and flat buttons that
 * carry their own style sheets, text fields made from a FieldSpec, the scrolling page frame with
 * logo, title and progress bar, and helpers for navigation and the success message. Two widgets
 * keep live state: RegisterErrorBox follows a ChangeNotifier model through a callback that returns
 * the current error, and RegisterProgressBar paints two bars from one flag. bindLoading ties a
 * LoadingButton to the same kind of model. Helpers in the anonymous namespace keep wrapping labels
 * tall enough and centre the page column at a capped width.
 */
#include "screens/auth/register_widgets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "models/register_rules.h"
#include "providers/change_notifier.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/navigator.h"
#include "widgets/common/scroll_column.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/tint.h"
#include "widgets/theme/app_theme.h"

namespace {

// A wrapping label's layout height follows its text at its actual width, so
// that a short window cannot squeeze lines away.
class WrappedHeightKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    // Runs on each resize of the label it is installed on. The height from heightForWidth at the
    // new width becomes the minimum height, so the layout cannot give the label less room than its
    // wrapped lines need.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            auto* label = static_cast<QLabel*>(watched);
            const int height = label->heightForWidth(label->width());
            // A height of zero or less is ignored. An unchanged height is not set again, so no
            // needless relayout follows.
            if (height > 0 && height != label->minimumHeight()) label->setMinimumHeight(height);
        }
        // Returning false lets the label handle the resize itself as usual.
        return false;
    }
};

// Keeps its one child at most `maxWidth` wide, centred.
class CentredColumn : public QWidget {
public:
    CentredColumn(int maxWidth, QWidget* parent = nullptr)
        : QWidget(parent), m_maxWidth(maxWidth) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        // The side margins share whatever width exceeds m_maxWidth. At 1000 px wide with a 640 px
        // cap, each side gets 180 px. At 500 px the result is negative, so it is clamped to 0 and
        // the child fills the width.
        const int side = std::max(0, (width() - m_maxWidth) / 2);
        // Without a layout there is nothing to centre, and only the base resize handling runs.
        if (layout()) layout()->setContentsMargins(side, 0, side, 0);
        QWidget::resizeEvent(event);
    }

private:
    int m_maxWidth;
};

// The colour is taken by value, so the theme colour passed in keeps its own alpha.
QColor withAlpha(QColor colour, qreal alpha) {
    colour.setAlphaF(alpha);
    return colour;
}

}  // namespace

namespace register_ui {

QLabel* text(const QString& text, int pixelSize, QFont::Weight weight, const QColor& colour,
             Qt::Alignment alignment, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    // Wrapping is on by default. Callers that need a single line, such as loginRow, turn it off
    // again.
    label->setWordWrap(true);
    // The filter is parented to the label, so it is deleted together with the label.
    label->installEventFilter(new WrappedHeightKeeper(label));
    label->setAlignment(alignment);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    // The colour is set twice: here in the palette, and again in the label's own style sheet
    // below, which is built with tint from the colour and its alpha.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    // The application's style sheet sets every widget's size; only a style
    // sheet of the label's own wins over it.
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent; font-size: %2px; font-weight: %3;")
            .arg(tint(colour, colour.alpha()))
            .arg(pixelSize)
            .arg(int(weight)));
    // The label has no parent unless one is given; the caller's layout takes it over.
    return label;
}

QLabel* logo(int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("registerLogo"));
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignCenter);
    // The pixmap is rendered at the label's device pixel ratio so it stays sharp on scaled
    // screens.
    const qreal dpr = label->devicePixelRatioF();
    QPixmap picture =
        AppIcons::svgPixmap(QStringLiteral(":/images/logo.svg"), QSize(size, size), QColor(), dpr);
    // If the logo resource yields no pixmap, a fallback picture tinted in the primary colour is
    // used instead.
    if (picture.isNull())
        picture = AppIcons::svgPixmap(QStringLiteral(":/images/store_fallback.svg"),
                                      QSize(size, size), AppTheme::primary, dpr);
    label->setPixmap(picture);
    // The Clear variant is applied to the logo label.
    setVariant(label, Variant::Clear);
    return label;
}

QPushButton* textButton(const QString& text, int pixelSize, QFont::Weight weight,
                        const QColor& colour, const QString& icon, int iconSize, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    QFont font = button->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    button->setFont(font);
    // An empty icon name leaves the button text-only; iconSize matters only when an icon is given.
    if (!icon.isEmpty()) {
        button->setIcon(AppIcons::icon(icon, colour, iconSize));
        button->setIconSize(QSize(iconSize, iconSize));
    }
    // The font size and weight are repeated in the style sheet for the same reason as in text().
    // Keyboard focus shows as a 2 px border in the focus-ring colour instead of the default
    // outline, and hover underlines the text.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; "
                                         "border: 2px solid transparent; border-radius: 6px; "
                                         "padding: 2px 2px; font-size: %2px; font-weight: %3; }"
                                         "QPushButton:hover { text-decoration: underline; }"
                                         "QPushButton:focus { border-color: %4; outline: none; }")
                              .arg(colour.name())
                              .arg(pixelSize)
                              .arg(int(weight))
                              .arg(AppTheme::focusRing.name()));
    // Reached by Tab only, so its focus look always means the keyboard.
    button->setFocusPolicy(Qt::TabFocus);
    // The size policy is fixed both ways, so the button keeps the size of its text instead of
    // stretching across the column.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

QWidget* loginRow(std::function<void()> onLogin, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Stretches on both sides centre the question and the button together.
    layout->addStretch(1);
    auto* question =
        text(QStringLiteral("Já tem uma conta? "), 16, QFont::Medium, AppTheme::textMuted);
    // The question stays on one line, right next to the button.
    question->setWordWrap(false);
    layout->addWidget(question);
    auto* login = textButton(QStringLiteral("Fazer login"), 14, QFont::DemiBold, AppTheme::primary);
    login->setObjectName(QStringLiteral("loginLinkButton"));
    // The row is the connection's context, so the callback is dropped along with the row.
    QObject::connect(login, &QPushButton::clicked, row,
                     [onLogin = std::move(onLogin)] { onLogin(); });
    layout->addWidget(login);
    layout->addStretch(1);
    return row;
}

// Copies the spec into CustomTextField options. The object name is read as Latin-1.
CustomTextField* field(const FieldSpec& spec, QWidget* parent) {
    CustomTextField::Options options;
    options.label = spec.label;
    options.hint = spec.hint;
    options.prefixIcon = spec.icon;
    options.keyboardType = spec.keyboard;
    options.maxLines = spec.maxLines;
    options.inputFormatters = spec.formatters;
    options.validator = spec.validator;
    options.obscureText = spec.password;
    auto* f = new CustomTextField(std::move(options), parent);
    f->setObjectName(QString::fromLatin1(spec.objectName));
    // The eye button is added after construction, and only for password specs.
    if (spec.password) f->addObscureToggle();
    return f;
}

CustomTextField* passwordField(QWidget* parent) {
    FieldSpec spec{"passwordField", QStringLiteral("Senha"), QStringLiteral("lock")};
    spec.validator = &register_rules::password;
    spec.password = true;
    return field(spec, parent);
}

CustomTextField* confirmationField(CustomTextField* password, QWidget* parent) {
    FieldSpec spec{"confirmPasswordField", QStringLiteral("Confirmar senha"),
                   QStringLiteral("lock")};
    // The validator keeps the password field itself and reads its text on every check, so a later
    // change to the password is still compared. The password field must outlive this field.
    spec.validator = [password](const QString& text) {
        return register_rules::confirmation(text, password->text());
    };
    spec.password = true;
    return field(spec, parent);
}

QWidget* cityRow(CustomTextField* city, CustomTextField* uf, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // Stretch 2 against 1 gives the city two thirds of the row. Both fields stay top-aligned when
    // their heights differ.
    layout->addWidget(city, 2, Qt::AlignTop);
    layout->addWidget(uf, 1, Qt::AlignTop);
    return row;
}

QVBoxLayout* pageFrame(QWidget* page, int logoSize, const QString& title, const QString& subtitle,
                       int progressStep) {
    // Under the application's style sheet only a styled background paints.
    page->setAttribute(Qt::WA_StyledBackground);
    // The page, scroll area, centring widget and column all take the Tinted variant, so the same
    // background shows through every layer.
    setVariant(page, Variant::Tinted);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);

    // The scroll area fills the page edge to edge, because the outer layout has no margins.
    auto* scroll = scrollColumn(page, QStringLiteral("pageScroll"));
    setVariant(scroll, Variant::Tinted);
    outer->addWidget(scroll);

    // The column keeps a readable width on a wide window, centred.
    auto* content = new CentredColumn(kPageColumnWidth);
    // The column widget sits inside the centring widget, which sets its side margins on each
    // resize.
    content->setObjectName(QStringLiteral("pageContent"));
    setVariant(content, Variant::Tinted);
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* columnWidget = new QWidget(content);
    columnWidget->setObjectName(QStringLiteral("pageColumn"));
    setVariant(columnWidget, Variant::Tinted);
    centring->addWidget(columnWidget);
    auto* column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(logo(logoSize), 0, Qt::AlignHCenter);
    column->addWidget(text(title, 24, QFont::Bold, AppTheme::focusRing, Qt::AlignHCenter));
    column->addWidget(text(subtitle, 16, QFont::Medium, AppTheme::textMuted, Qt::AlignHCenter));
    // A progressStep of 1 draws the second bar unfilled and 2 draws it filled. A value of 0 or
    // less leaves out the bar and its spacing.
    if (progressStep > 0) {
        column->addSpacing(8);
        column->addWidget(new RegisterProgressBar(progressStep > 1));
        column->addSpacing(8);
    }
    // The content goes into the scroll area once its header items are in place. The caller keeps
    // adding to the returned column afterwards.
    scroll->setWidget(content);
    return column;
}

QLabel* heading(const QString& label) {
    auto* h = text(label, 18, QFont::Bold, AppTheme::focusRing);
    // An extra 8 px above the heading separates it from the fields before it.
    h->setContentsMargins(0, 8, 0, 0);
    return h;
}

void bindLoading(LoadingButton* button, ChangeNotifier* model, std::function<bool()> isLoading) {
    // The current state is applied at once. The connection repeats it on each model change and
    // ends when the button is destroyed.
    button->setLoading(isLoading());
    QObject::connect(
        model, &ChangeNotifier::changed, button,
        [button, isLoading = std::move(isLoading)] { button->setLoading(isLoading()); });
}

Navigator* navigatorOf(QWidget* page) {
    // Walks from the page itself up through its parents and takes the first Navigator found.
    for (QWidget* w = page; w; w = w->parentWidget())
        if (auto* navigator = qobject_cast<Navigator*>(w)) return navigator;
    // A page that is not inside any Navigator falls back to the application's instance, which
    // callers still check for null.
    return Navigator::instance();
}

void popToFirst(QWidget* page) {
    Navigator* navigator = navigatorOf(page);
    // Without a navigator nothing happens. Otherwise pages are popped one at a time for as long as
    // canPop allows.
    if (!navigator) return;
    while (navigator->canPop()) navigator->pop();
}

void showAccountCreatedMessage(QWidget* context) {
    SnackBarMessenger* messenger = SnackBarMessenger::of(context);
    // If there is no messenger around the context, no message is shown and no error is raised.
    if (!messenger) return;
    SnackBarOptions options;
    options.backgroundColour = AppTheme::primaryBright;
    options.icon = QStringLiteral("check_circle");
    messenger->showSnackBar(QStringLiteral("Conta criada com sucesso!"), options);
}

}  // namespace register_ui

RegisterErrorBox::RegisterErrorBox(ChangeNotifier* model,
                                   std::function<std::optional<QString>()> error, QWidget* parent)
    : QWidget(parent), m_error(std::move(error)) {
    setObjectName(QStringLiteral("errorBox"));
    // The background is translucent, so only the rounded shape from paintEvent is drawn and the
    // corners stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcons::pixmap(QStringLiteral("error_outline"), AppTheme::error, 20,
                                     devicePixelRatioF()));
    icon->setFixedSize(20, 20);
    layout->addWidget(icon, 0, Qt::AlignTop);
    // The label is made through register_ui::text without a parent and is then re-parented to the
    // box.
    m_text = register_ui::text({}, 14, QFont::Normal, AppTheme::error);
    m_text->setObjectName(QStringLiteral("errorBoxText"));
    m_text->setParent(this);
    layout->addWidget(m_text, 1);
    connect(model, &ChangeNotifier::changed, this, &RegisterErrorBox::refresh);
    // Called once now so the box starts out in the model's current state.
    refresh();
}

QString RegisterErrorBox::text() const {
    // A hidden box reports empty text even if the label still holds an old message.
    return isHidden() ? QString() : m_text->text();
}

void RegisterErrorBox::refresh() {
    const std::optional<QString> error = m_error();
    m_text->setText(error.value_or(QString()));
    // With no error the box hides, and a hidden widget takes no space in the layout. Any error,
    // even an empty string, shows the box.
    setVisible(error.has_value());
}

void RegisterErrorBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the 1 px outline inside the widget, so it is not half clipped at
    // the edges.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    // The fill is the error colour at 10 % and the outline is the same colour at 30 %.
    p.fillPath(path, withAlpha(AppTheme::error, 0.1));
    p.setPen(QPen(withAlpha(AppTheme::error, 0.3), 1));
    p.drawPath(path);
}

RegisterProgressBar::RegisterProgressBar(bool secondDone, QWidget* parent)
    : QWidget(parent), m_secondDone(secondDone) {
    setObjectName(QStringLiteral("progressBar"));
    // The widget is fixed at 4 px high, the same height as the bars painted below.
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RegisterProgressBar::setSecondDone(bool done) {
    m_secondDone = done;
    // update() schedules a repaint so the second bar changes colour.
    update();
}

void RegisterProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    constexpr int kGap = 8;
    // The 8 px gap is taken out first and the rest is split in two. At 408 px wide, each bar is
    // 200 px, with the first starting at 0 and the second at 208.
    const qreal half = (width() - kGap) / 2.0;
    p.setBrush(AppTheme::primary);
    p.drawRoundedRect(QRectF(0, 0, half, 4), 2, 2);
    // The first bar is always primary. The second is primary only while m_secondDone is set, and
    // the border colour otherwise.
    p.setBrush(m_secondDone ? AppTheme::primary : AppTheme::border);
    p.drawRoundedRect(QRectF(half + kGap, 0, half, 4), 2, 2);
}
