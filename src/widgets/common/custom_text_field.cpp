/*
 * Builds an outlined text field from a box row (prefix label, editor, optional suffix) with an
 * error label under it, and paints the outline and the animated label itself in paintEvent. Every
 * editor change goes to onEditorTextChanged, which drops changes that leave the text as it was,
 * moves the label, swaps the hint font, and emits textChanged, and for user edits also onChanged
 * and textEdited. m_settingText and m_userEditPending are shared by setText and the editor's
 * signals to tell program changes from user ones. Formatter hooks must be connected to the editor
 * before the field's own listener, so the field only sees filtered text.
 */
#include "widgets/common/custom_text_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "widgets/common/app_icons.h"
#include "widgets/common/motion.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

namespace {

constexpr int kTopInset = 8;  // room above the outline for the floating label
constexpr qreal kRadius = 12;
// Width in pixels of the prefix label, fixed in the constructor whatever the slot holds.
constexpr int kPrefixSlot = 48;
// Pixel size of a fully floated label; labelFont moves from Metrics::labelPx towards this as the
// float progress goes from 0 to 1.
constexpr int kFloatingLabelPx = 12;
// Both the animation's duration and its time when fully floated, so updateFloat and the
// constructor compare currentTime against it.
constexpr int kFloatMs = 150;

// Pixel sizes for one size variant: typed text, resting label, placeholder hint, prefix icon, and
// horizontal and vertical box padding, plus the text and label weights.
struct Metrics {
    int textPx, labelPx, hintPx, iconPx, padH, padV;
    QFont::Weight textWeight, labelWeight;
};

// Two fixed sets only: large fields use bigger, bolder text and label and a taller padding (16
// against 12).
Metrics metricsFor(bool large) {
    if (large) return {18, 16, 16, 24, 16, 16, QFont::DemiBold, QFont::Medium};
    return {16, 14, 14, 20, 16, 12, QFont::Normal, QFont::Normal};
}

// Height of one line of `base` at the given pixel size and weight; applyStyle and boxHeight both
// size the editor from it, so they must agree.
int lineHeightFor(const QFont& base, int px, QFont::Weight weight) {
    QFont f = base;
    f.setPixelSize(px);
    f.setWeight(weight);
    return QFontMetrics(f).height();
}

// Text, Name and StreetAddress all fall to the default and get no input-method hint.
Qt::InputMethodHints hintsFor(CustomTextField::KeyboardType type) {
    using K = CustomTextField::KeyboardType;
    switch (type) {
        case K::EmailAddress:
            return Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase;
        case K::Phone:
            return Qt::ImhDialableCharactersOnly;
        case K::Number:
            return Qt::ImhDigitsOnly;
        case K::Decimal:
            return Qt::ImhFormattedNumbersOnly;
        default:
            return Qt::ImhNone;
    }
}

}  // namespace

// Delegates with only the label set, so every other option keeps its default.
CustomTextField::CustomTextField(const QString& label, QWidget* parent)
    : CustomTextField(Options{.label = label}, parent) {}

CustomTextField::CustomTextField(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_float(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("customTextField"));
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A maxLines of 0 or below becomes 1, which makes buildEditor pick a QLineEdit.
    m_options.maxLines = std::max(1, m_options.maxLines);

    auto* outer = new QVBoxLayout(this);
    // The top margin keeps room above the box for the label once it floats onto the border.
    outer->setContentsMargins(0, kTopInset, 0, 0);
    outer->setSpacing(4);

    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("customTextFieldBox"));
    // The box filter lets a press on the padding focus the editor and a release count as a tap
    // (see eventFilter).
    m_box->installEventFilter(this);
    auto* row = new QHBoxLayout(m_box);
    row->setSpacing(0);

    m_prefix = new QLabel(m_box);
    m_prefix->setObjectName(QStringLiteral("customTextFieldPrefix"));
    m_prefix->setFixedWidth(kPrefixSlot);
    m_prefix->setAlignment(Qt::AlignCenter);
    // Clicks pass through the prefix to the box, whose filter then focuses the editor.
    m_prefix->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_prefix);

    // editor() is null until buildEditor has run, so it must come before anything that uses the
    // editor.
    buildEditor();
    // A multi-line editor fills from the top under padV; a single line is centred vertically.
    row->addWidget(editor(), 1, m_plainEdit ? Qt::Alignment() : Qt::AlignVCenter);
    outer->addWidget(m_box);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("customTextFieldError"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setContentsMargins(12, 0, 12, 0);
    m_errorLabel->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;").arg(AppTheme::error.name()));
    m_errorLabel->hide();
    outer->addWidget(m_errorLabel);

    m_float->setDuration(kFloatMs);
    m_float->setEasingCurve(QEasingCurve::OutCubic);
    m_float->setStartValue(0.0);
    m_float->setEndValue(1.0);
    // Each animation frame repaints; paintEvent reads the current progress.
    connect(m_float, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));

    // The suffix is taken out of the options so setSuffix adopts it as m_suffix; a null suffix
    // makes setSuffix return at once, and applyStyle still runs below.
    QWidget* suffix = std::exchange(m_options.suffix, nullptr);
    setSuffix(suffix);
    updatePrefix();
    applyStyle();
    // A change from the default enabled state reaches changeEvent, which recolours the prefix.
    setEnabled(m_options.enabled);
    // Focusing the field hands focus to the editor.
    setFocusProxy(editor());
    // Seeded so the first editor change is compared against the starting text.
    m_lastText = text();
    // Start in the resting or floating place without animating.
    m_float->setCurrentTime(isLabelFloating() ? kFloatMs : 0);
    // Runs last because it sets m_hintShown, which applyEditorSheet reads for the font.
    updatePlaceholder();
}

CustomTextField::~CustomTextField() = default;

// The editor kind is fixed here for the field's life: exactly one of m_lineEdit and m_plainEdit is
// set.
void CustomTextField::buildEditor() {
    if (m_options.maxLines == 1) {
        m_lineEdit = new QLineEdit(m_box);
        m_lineEdit->setObjectName(QStringLiteral("customTextFieldInput"));
        // Only the single-line editor can hide its text; setObscureText on a multi-line field only
        // records the flag.
        m_lineEdit->setEchoMode(m_options.obscureText ? QLineEdit::Password : QLineEdit::Normal);
        m_lineEdit->setReadOnly(m_options.readOnly);
        m_lineEdit->setInputMethodHints(hintsFor(m_options.keyboardType));
        // A length limit applies only to the single-line editor.
        if (m_options.maxLength) m_lineEdit->setMaxLength(*m_options.maxLength);
        if (!m_options.inputFormatters.isEmpty())
            m_formatterHook = InputFormatterHook::install(m_lineEdit, m_options.inputFormatters);
        // textEdited comes first for a user edit; textChanged then reports it.
        connect(m_lineEdit, &QLineEdit::textEdited, this, [this] { m_userEditPending = true; });
        // onEditorTextChanged reads and clears the pending flag that textEdited set just before.
        connect(m_lineEdit, &QLineEdit::textChanged, this, &CustomTextField::onEditorTextChanged);
        // The field's returnPressed is only ever emitted by a single-line editor.
        connect(m_lineEdit, &QLineEdit::returnPressed, this, &CustomTextField::returnPressed);
    } else {
        m_plainEdit = new QPlainTextEdit(m_box);
        m_plainEdit->setObjectName(QStringLiteral("customTextFieldInput"));
        m_plainEdit->setReadOnly(m_options.readOnly);
        // Tab moves focus instead of inserting a tab character.
        m_plainEdit->setTabChangesFocus(true);
        m_plainEdit->setInputMethodHints(hintsFor(m_options.keyboardType));
        m_plainEdit->setFrameShape(QFrame::NoFrame);
        // No document margin, so the text starts at the editor's edge, where paintEvent places the
        // resting label.
        m_plainEdit->document()->setDocumentMargin(0);
        // Installed before the field listens, so it only ever sees filtered text.
        if (!m_options.inputFormatters.isEmpty())
            m_plainHook = PlainTextFormatterHook::install(m_plainEdit, m_options.inputFormatters);
        // Connected after the hook, so the hook's handler of the same signal runs first (Qt calls
        // slots in connection order).
        listenToPlainEdit();
    }
    // Focus and mouse events on the editor come through eventFilter.
    editor()->installEventFilter(this);
    // A QPlainTextEdit receives mouse events on its viewport, so taps are caught there.
    if (m_plainEdit) m_plainEdit->viewport()->installEventFilter(this);
}

// QPlainTextEdit has no textEdited signal, so any change made outside setText counts as a user
// edit; the connection is kept so installLatePlainHook can drop it.
void CustomTextField::listenToPlainEdit() {
    m_plainListener = connect(m_plainEdit, &QPlainTextEdit::textChanged, this, [this] {
        m_userEditPending = !m_settingText;
        onEditorTextChanged();
    });
}

// Disconnecting and connecting again after the hook puts the field's listener behind the hook.
void CustomTextField::installLatePlainHook(QList<InputFormatter> formatters) {
    // The hook must hear of an edit before the field does.
    disconnect(m_plainListener);
    m_plainHook = PlainTextFormatterHook::install(m_plainEdit, std::move(formatters));
    listenToPlainEdit();
}

QWidget* CustomTextField::editor() const {
    // Null only before buildEditor has run.
    return m_lineEdit ? static_cast<QWidget*>(m_lineEdit) : static_cast<QWidget*>(m_plainEdit);
}

// Applies the editor sheet, palette and heights; setSuffix calls it again because the row's right
// margin depends on the suffix.
void CustomTextField::applyStyle() {
    const Metrics m = metricsFor(m_options.isLarge);
    applyEditorSheet();
    QPalette pal = editor()->palette();
    pal.setColor(QPalette::Text, AppTheme::focusRing);
    pal.setColor(QPalette::PlaceholderText, AppTheme::textMuted);
    // The editor's base is transparent, so only the outline painted by the field shows.
    pal.setColor(QPalette::Base, Qt::transparent);
    editor()->setPalette(pal);

    const int lineHeight = lineHeightFor(font(), m.textPx, m.textWeight);
    auto* row = static_cast<QHBoxLayout*>(m_box->layout());
    // A single line is centred in the box, so a suffix button taller than the
    // text does not push it off centre.
    const int padV = m_plainEdit ? m.padV : 0;
    // With a suffix the right padding drops to 4 so the button sits near the outline.
    row->setContentsMargins(0, padV, m_suffix ? 4 : m.padH, padV);
    if (m_plainEdit) {
        // Room for exactly maxLines lines plus 4 px: with 20 px lines, 3 lines give 64 px; more
        // text scrolls.
        m_plainEdit->setFixedHeight(lineHeight * m_options.maxLines + 4);
        m_plainEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        m_lineEdit->setFixedHeight(lineHeight + 2);
    }
    // boxHeight repeats the editor heights set just above, so the two must change together.
    m_box->setFixedHeight(boxHeight());
    // The size hint changed, so the layout is told to ask again.
    updateGeometry();
}

// Runs again whenever m_hintShown flips, because the editor's font depends on it.
void CustomTextField::applyEditorSheet() {
    const Metrics m = metricsFor(m_options.isLarge);
    // The editor draws the hint in its own font, so while the hint shows the
    // font is the hint's (the line keeps the typed text's height).
    const int px = m_hintShown ? m.hintPx : m.textPx;
    // Weight 600 only for typed text in the large variant (DemiBold); a hint or normal text uses
    // 400.
    const int weight = !m_hintShown && m.textWeight == QFont::DemiBold ? 600 : 400;
    // A widget's own sheet wins over the application's outlined-input rule:
    // the outline is drawn by this field, not by the editor.
    editor()->setStyleSheet(
        QStringLiteral("QLineEdit, QPlainTextEdit { border: none; background: transparent; "
                       "padding: 0px; margin: 0px; font-size: %1px; font-weight: %2; }"
                       "QPlainTextEdit { padding-left: 2px; }")
            .arg(px)
            .arg(weight));
}

// Single-line boxes are at least 48 px: with a 19 px line and padV 12, 21 + 24 = 45, so 48;
// multi-line boxes have no floor, for example 2 lines of 24 px large give 52 + 32 = 84.
int CustomTextField::boxHeight() const {
    const Metrics m = metricsFor(m_options.isLarge);
    const int lineHeight = lineHeightFor(font(), m.textPx, m.textWeight);
    const int content = m_plainEdit ? lineHeight * m_options.maxLines + 4 : lineHeight + 2;
    return std::max(m_plainEdit ? 0 : 48, content + 2 * m.padV);
}

// A prefix text is used in place of any icon, and disabled fields use the outline colour;
// changeEvent calls this again on each enable change.
void CustomTextField::updatePrefix() {
    const Metrics m = metricsFor(m_options.isLarge);
    const QColor colour = isEnabled() ? AppTheme::primary : AppTheme::outline;
    if (!m_options.prefixText.isEmpty()) {
        m_prefix->setText(m_options.prefixText);
        m_prefix->setStyleSheet(
            QStringLiteral("color: %1; font-size: %2px;")
                .arg(isEnabled() ? QStringLiteral(QSS_TEXT_SECONDARY) : AppTheme::outline.name())
                .arg(m.textPx));
        return;
    }
    // An empty icon name sets an empty pixmap, clearing the slot; icons are drawn at the screen's
    // pixel ratio.
    m_prefix->setPixmap(
        m_options.prefixIcon.isEmpty()
            ? QPixmap()
            : AppIcons::pixmap(m_options.prefixIcon, colour, m.iconPx, devicePixelRatioF()));
}

void CustomTextField::setSuffix(QWidget* suffix) {
    if (m_suffix == suffix) return;
    // The old suffix is deleted through the event loop, not at once.
    if (m_suffix) m_suffix->deleteLater();
    m_suffix = suffix;
    if (m_suffix) {
        // The field reparents the suffix into the box and adds it at the end of the row, after the
        // editor.
        m_suffix->setParent(m_box);
        static_cast<QHBoxLayout*>(m_box->layout())->addWidget(m_suffix, 0, Qt::AlignVCenter);
        m_suffix->show();
    }
    // applyStyle re-derives the row's right margin from whether a suffix is present.
    if (editor()) applyStyle();
}

// The new button replaces any suffix already there, which is then deleted.
QToolButton* CustomTextField::addObscureToggle() {
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("obscureToggle"));
    // Clicking the button leaves focus in the editor, so the label does not drop back.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(40, 40);
    setVariant(button, Variant::BareIconButton);
    // The icon shows "visibility" while the text is hidden and "visibility_off" while it shows.
    auto refresh = [this, button] {
        button->setIcon(AppIcons::icon(
            m_options.obscureText ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
            AppTheme::textMuted, 22));
    };
    refresh();
    // Toggles first, so refresh reads the new state.
    connect(button, &QToolButton::clicked, this, [this, refresh] {
        setObscureText(!m_options.obscureText);
        refresh();
    });
    setSuffix(button);
    return button;
}

// Returns an empty string only when no editor exists.
QString CustomTextField::text() const {
    if (m_lineEdit) return m_lineEdit->text();
    return m_plainEdit ? m_plainEdit->toPlainText() : QString();
}

void CustomTextField::setText(const QString& text) {
    // Equal text returns early, so no signals are emitted.
    if (text == this->text()) return;
    const bool was = std::exchange(m_settingText, true);
    // When a formatter hook is installed, the text goes through it; otherwise it goes to the
    // editor directly.
    if (m_formatterHook)
        m_formatterHook->setText(text);
    else if (m_plainHook)
        m_plainHook->setText(text);
    else if (m_lineEdit)
        m_lineEdit->setText(text);
    else
        m_plainEdit->setPlainText(text);
    // Restores the saved value instead of false, so a setText nested in a textChanged handler does
    // not clear the outer call's flag.
    m_settingText = was;
}

void CustomTextField::onEditorTextChanged() {
    // The pending flag is cleared on every change, so it cannot carry over to a later program
    // change.
    const bool byUser = std::exchange(m_userEditPending, false) && !m_settingText;
    const QString current = text();
    // A refused edit comes back as the old text: nothing changed.
    if (current == m_lastText) return;
    m_lastText = current;
    updateFloat();
    // Updates the hint only when emptiness and hint state disagree: the field emptied while the
    // hint was hidden, or text arrived while it showed.
    if (current.isEmpty() == !m_hintShown) updatePlaceholder();
    emit textChanged(current);
    // For user edits onChanged runs before textEdited is emitted.
    if (byUser) {
        if (m_options.onChanged) m_options.onChanged(current);
        emit textEdited(current);
    }
}

// With no validator the error is cleared and the result is true.
bool CustomTextField::validate() {
    setErrorText(m_options.validator ? m_options.validator(text()) : std::nullopt);
    return !m_error.has_value();
}

void CustomTextField::resetValidation() {
    setErrorText(std::nullopt);
}

// The dynamic "error" property lets style sheets match, and the repaint turns the outline and
// label red.
void CustomTextField::setErrorText(const std::optional<QString>& error) {
    m_error = error;
    m_errorLabel->setText(error.value_or(QString()));
    m_errorLabel->setVisible(error.has_value());
    setProperty("error", error.has_value());
    update();
}

// An empty label shows the hint even without focus, so the placeholder is reworked.
void CustomTextField::setLabel(const QString& label) {
    m_options.label = label;
    updatePlaceholder();
    update();
}

void CustomTextField::setHint(const QString& hint) {
    m_options.hint = hint;
    updatePlaceholder();
}

void CustomTextField::setInputFormatters(QList<InputFormatter> formatters) {
    m_options.inputFormatters = formatters;
    if (m_plainEdit) {
        // A hook installed now comes after the field's own listener, which
        // then sees an edit before it is filtered; so the hook is always
        // there once a field has had filters, and an empty list lets all through.
        if (m_plainHook)
            m_plainHook->setFormatters(std::move(formatters));
        else if (!formatters.isEmpty())
            installLatePlainHook(std::move(formatters));
        return;
    }
    // A single-line field gets its hook the first time a non-empty list is set; later calls, even
    // with an empty list, go to that hook.
    if (m_formatterHook)
        m_formatterHook->setFormatters(std::move(formatters));
    else if (!formatters.isEmpty())
        m_formatterHook = InputFormatterHook::install(m_lineEdit, std::move(formatters));
}

// The flag also picks the toggle's icon in addObscureToggle.
void CustomTextField::setObscureText(bool obscure) {
    m_options.obscureText = obscure;
    if (m_lineEdit) m_lineEdit->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
}

void CustomTextField::setReadOnly(bool readOnly) {
    m_options.readOnly = readOnly;
    if (m_lineEdit) m_lineEdit->setReadOnly(readOnly);
    if (m_plainEdit) m_plainEdit->setReadOnly(readOnly);
}

// A field with no label counts as floating, so nothing animates and its hint shows without focus.
bool CustomTextField::isLabelFloating() const {
    return m_focused || !text().isEmpty() || m_options.label.isEmpty();
}

// Returns early when already at rest at the target. For focus on an empty field the target is 150
// ms, currentTime is 0, and the animation runs forward.
void CustomTextField::updateFloat() {
    const bool floating = isLabelFloating();
    const auto direction = floating ? QAbstractAnimation::Forward : QAbstractAnimation::Backward;
    const int target = floating ? kFloatMs : 0;
    if (m_float->currentTime() == target && m_float->state() != QAbstractAnimation::Running) return;
    m_float->setDirection(direction);
    Motion::start(m_float);
    update();
}

void CustomTextField::updatePlaceholder() {
    // The hint shares the label's resting place, so it shows only once the
    // label has floated away on focus.
    const bool show = m_options.label.isEmpty() || m_focused;
    const QString hint = show ? m_options.hint : QString();
    if (m_lineEdit) m_lineEdit->setPlaceholderText(hint);
    if (m_plainEdit) m_plainEdit->setPlaceholderText(hint);
    // m_hintShown holds only when a hint is set and the field is empty; it picks the editor's
    // font.
    const bool hintShown = !hint.isEmpty() && text().isEmpty();
    if (hintShown != m_hintShown) {
        m_hintShown = hintShown;
        applyEditorSheet();
    }
}

// Never consumes an event: everything goes on to the base filter.
bool CustomTextField::eventFilter(QObject* watched, QEvent* event) {
    const bool onEditor =
        watched == editor() || (m_plainEdit && watched == m_plainEdit->viewport());
    switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            // Only the editor's own focus changes count; box focus events are ignored.
            if (watched == editor()) {
                m_focused = event->type() == QEvent::FocusIn;
                updatePlaceholder();
                updateFloat();
                update();
            }
            break;
        case QEvent::MouseButtonPress:
            // A press on the box's padding moves focus to the editor.
            if (watched == m_box && isEnabled()) editor()->setFocus(Qt::MouseFocusReason);
            break;
        case QEvent::MouseButtonRelease:
            // Each release on the editor, its viewport or the box is a tap, even when focus is
            // already there; disabled fields never tap.
            if ((onEditor || watched == m_box) && isEnabled()) {
                if (m_options.onTap) m_options.onTap();
                emit tapped();
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void CustomTextField::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Recolours the prefix for the new enabled state.
    if (event->type() == QEvent::EnabledChange) updatePrefix();
}

QRectF CustomTextField::outlineRect() const {
    // Inset 1 px inside the box so the stroke is not cut at the widget edge.
    return QRectF(m_box->geometry()).adjusted(1, 1, -1, -1);
}

// Interpolates the pixel size by progress: a large label (16 px) is 14 px at 0.5 and 12 px at 1.
QFont CustomTextField::labelFont(qreal p) const {
    const Metrics m = metricsFor(m_options.isLarge);
    QFont f = font();
    f.setPixelSize(qRound(m.labelPx + (kFloatingLabelPx - m.labelPx) * p));
    f.setWeight(m.labelWeight);
    return f;
}

void CustomTextField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal progress = m_float->currentValue().toDouble();
    const bool enabled = isEnabled();
    const bool hovered = underMouse();

    // Colour priority: disabled, then error, then focus, then hover; hover changes only the
    // outline, not the label.
    QColor outline = AppTheme::textHint;
    QColor labelColour = AppTheme::textMuted;
    if (!enabled) {
        outline = labelColour = AppTheme::outline;
    } else if (m_error) {
        outline = labelColour = AppTheme::error;
    } else if (m_focused) {
        outline = labelColour = AppTheme::primary;
    } else if (hovered) {
        outline = AppTheme::textSubtle;
    }
    // The outline is 2 px only while enabled and focused.
    const qreal penWidth = enabled && m_focused ? 2.0 : 1.0;
    const QRectF box = outlineRect();

    // Label geometry: from the editor's text start, vertically centred on the
    // first line, to the top border.
    const QFont font = labelFont(progress);
    const QFontMetricsF fm(font);
    // Single-line text starts 2 px into its editor.
    const qreal editorLeft = m_box->x() + editor()->x() + (m_plainEdit ? 0 : 2);
    // A multi-line label rests on the first line; a single-line label rests at the box's vertical
    // centre.
    const qreal restingCentre =
        m_plainEdit ? m_box->y() + editor()->y() + fm.height() / 2 + 2 : box.center().y();
    // Moves from the text's start to x 16: with editorLeft 50, progress 0.5 gives 50 + (16 - 50) *
    // 0.5 = 33.
    const qreal x = editorLeft + (16 - editorLeft) * progress;
    // At full float the label is centred on the box's top border.
    const qreal centreY = restingCentre + (box.top() - restingCentre) * progress;
    // Keeps 12 px clear before the right edge; a longer label is elided and a negative width
    // clamps to 0.
    const qreal maxWidth = box.right() - x - 12;
    const QString label = fm.elidedText(m_options.label, Qt::ElideRight, std::max(0.0, maxWidth));
    const qreal labelWidth = fm.horizontalAdvance(label);

    QRegion clip(rect());
    if (!label.isEmpty() && progress > 0) {
        const qreal gap = (labelWidth + 8) * progress;
        // Cuts a gap in the border behind the label, from 4 px before it, widening with progress
        // up to the label width plus 8.
        clip -= QRect(qRound(x - 4), 0, qRound(gap), qRound(box.top() + penWidth + 1));
    }
    p.save();
    p.setClipRegion(clip);
    p.setPen(QPen(outline, penWidth));
    p.setBrush(Qt::NoBrush);
    // Insets the stroke by half the pen, beyond the 1 px width, so a 2 px focus ring stays inside
    // the outline rect.
    p.drawRoundedRect(box.adjusted(penWidth / 2 - 0.5, penWidth / 2 - 0.5, 0.5 - penWidth / 2,
                                   0.5 - penWidth / 2),
                      kRadius, kRadius);
    p.restore();

    if (!label.isEmpty()) {
        p.setFont(font);
        p.setPen(labelColour);
        // The text rect is 2 px wider than the measured text.
        p.drawText(QRectF(x, centreY - fm.height() / 2, labelWidth + 2, fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, label);
    }
}
