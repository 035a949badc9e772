/*
 * Builds the program's light theme. Four lookups map each Tone to a main colour, a fill, an edge
 * and an ink. lightTheme copies the named colours into ThemeData and a QPalette and attaches the
 * sheet from applicationStyleSheet. That sheet is one string joined in a fixed order: general
 * widget rules, sharedLooks, the rest of the named looks, toneRules, then screenLooks. Rules
 * select on the widget properties variant, tone and error. Where two rules match with equal
 * specificity, the later one wins, so moving a block changes which look applies.
 */
#include "widgets/theme/app_theme.h"

#include "models/tone.h"
#include "widgets/common/style_variant.h"

namespace {

// The tones that get their own rule blocks; each loop below writes one block per entry, keyed by
// the text toneName returns, so a tone missing here gets no [tone] rules.
constexpr Tone kTones[] = {Tone::Neutral, Tone::Info, Tone::Success, Tone::Warning, Tone::Danger};

// The boxes of each tone. A box without a tone is neutral: the rule with the
// tone names two properties, so it wins over the one without.
QString toneRules() {
    QString rules;
    // Appends six rules for one selector suffix: %1 is the suffix, %2 the tone's fill, %3 its edge
    // and %4 its ink. box and panel share fill and edge and differ only in radius (8 against 12
    // px); plainBox and chip drop the border; noteText and the chip label take the ink.
    const auto boxes = [&](const QString& selector, Tone tone) {
        const QString fill = AppTheme::toneFill(tone).name();
        const QString edge = AppTheme::toneEdge(tone).name();
        rules += QStringLiteral(
                     "QWidget[variant=\"box\"]%1 { background: %2; border: 1px solid "
                     "%3; border-radius: 8px; }\n"
                     "QWidget[variant=\"panel\"]%1 { background: %2; border: 1px solid "
                     "%3; border-radius: 12px; }\n"
                     "QWidget[variant=\"plainBox\"]%1 { background: %2; border: none; "
                     "border-radius: 8px; }\n"
                     "QLabel[variant=\"noteText\"]%1 { font-size: 14px; color: %4; "
                     "background: transparent; border: none; }\n"
                     "QWidget[variant=\"chip\"]%1 { background: %2; border: none; "
                     "border-radius: 6px; }\n"
                     "QLabel[variant=\"chip\"]%1 { color: %4; font-size: 12px; "
                     "font-weight: 700; padding: 2px 8px; }\n")
                     .arg(selector, fill, edge, AppTheme::toneInk(tone).name());
    };
    // The empty suffix writes the untoned rules in neutral colours; the loop then writes a
    // [tone="..."] copy for every tone, neutral included, so tone="neutral" and no tone give the
    // same look.
    boxes(QString(), Tone::Neutral);
    for (const Tone tone : kTones)
        boxes(QStringLiteral("[tone=\"%1\"]").arg(QLatin1String(toneName(tone))), tone);
    return rules;
}

// The shared looks of buttons, bars and figures, with their tones. They come
// first among the named looks.
QString sharedLooks() {
    // The QSS_ colour macros sit between raw string pieces and are joined by adjacent-literal
    // concatenation, so each must expand to a string literal; this block is one compile-time
    // string with no arguments, unlike the tone blocks that follow. Within it,
    // QPushButton[variant="link"][tone="neutral"] outranks the plain link rule by one attribute,
    // so only neutral links turn grey.
    QString rules = QStringLiteral(
        R"(
QPushButton[variant="action"] {
    background: )" QSS_PRIMARY R"(; color: white; border: none; border-radius: 12px;
    padding: 0 16px; font-size: 16px; font-weight: 700;
}
QPushButton[variant="action"]:hover { background: )" QSS_PRIMARY_HOVER R"(; }
QPushButton[variant="action"]:focus { border: 2px solid )" QSS_ON_PRIMARY_CONTAINER R"(; }
QPushButton[variant="outlined"] {
    background: white; color: )" QSS_TEXT_SECONDARY R"(; border: 1px solid )" QSS_OUTLINE R"(;
    border-radius: 12px; padding: 0 16px; font-size: 16px; font-weight: 600;
}
QPushButton[variant="outlined"]:hover { background: )" QSS_SURFACE_MUTED R"(; }
QPushButton[variant="outlined"]:focus { border: 2px solid )" QSS_FOCUS_RING R"(; }
QPushButton[variant="link"] {
    color: )" QSS_PRIMARY
        R"(; background: transparent; border: none; font-weight: 600; padding: 8px;
}
QPushButton[variant="link"]:focus { border: 1px solid )" QSS_PRIMARY R"(; border-radius: 6px; }
QPushButton[variant="link"][tone="neutral"] { color: )" QSS_TEXT_SUBTLE R"(; }
QPushButton[variant="link"][tone="neutral"]:focus { border-color: )" QSS_TEXT_MUTED R"(; }
QPushButton[variant="optionTile"], QToolButton[variant="optionTile"] {
    background: white; border: 1px solid )" QSS_BORDER R"(; border-radius: 12px;
}
QPushButton[variant="optionTile"] { text-align: left; }
QToolButton[variant="optionTile"] { font-size: 14px; color: )" QSS_TEXT R"(; padding: 8px; }
QPushButton[variant="optionTile"]:hover, QToolButton[variant="optionTile"]:hover,
QToolButton[variant="optionTile"]:focus {
    background: )" QSS_PRIMARY_TINT R"(; border-color: )" QSS_PRIMARY R"(;
}
QPushButton[variant="optionTile"]:focus { border: 2px solid )" QSS_PRIMARY R"(; }
QToolButton[variant="roundIcon"] { border: none; border-radius: 20px; background: transparent; }
QToolButton[variant="roundIcon"]:hover, QToolButton[variant="roundIcon"]:focus {
    background: )" QSS_DIVIDER R"(;
}
QToolButton[variant="roundIcon"][tone="success"]:hover,
QToolButton[variant="roundIcon"][tone="success"]:focus { background: )" QSS_PRIMARY_CONTAINER R"(; }
QLabel[variant="onPrimaryTitle"] { color: white; font-size: 20px; font-weight: 700; }
QLabel[variant="onPrimaryNote"] { color: rgba(255,255,255,220); font-size: 13px; }
QPushButton[variant="onPrimaryText"] {
    background: transparent; color: white; border: none; font-weight: 700; font-size: 15px;
    padding: 8px 16px;
}
QPushButton[variant="onPrimaryText"]:hover, QPushButton[variant="onPrimaryText"]:focus {
    background: rgba(255,255,255,40); border-radius: 8px;
}
QProgressBar[variant="thinProgress"] { background: )" QSS_BORDER
        R"(; border: none; border-radius: 3px; }
QProgressBar[variant="thinProgress"]::chunk { background: )" QSS_PRIMARY R"(; border-radius: 3px; }
QWidget[variant="outlinedFields"] QComboBox, QWidget[variant="outlinedFields"] QLineEdit {
    border: 1px solid )" QSS_OUTLINE R"(; border-radius: 6px; padding: 8px 12px; min-height: 24px;
    background: white; font-size: 14px;
}
QWidget[variant="outlinedFields"] QComboBox { padding-right: 36px; }
QWidget[variant="outlinedFields"] QComboBox:focus,
QWidget[variant="outlinedFields"] QLineEdit:focus { border: 2px solid )" QSS_PRIMARY R"(; }
QLabel[variant="countPill"] {
    color: white; background: )" QSS_PRIMARY R"(; border-radius: 10px; padding: 3px 8px;
    font-size: 13px; font-weight: 700;
}
)");
    // Writes one toned block per tone, with no untoned copy: an action button, thin bar or count
    // pill without a tone keeps the primary colours set above. %1 is the tone name, %2 its main
    // colour, %3 the hover colour and %4 its ink. The toned statusTitle and statusFigure colours
    // hold even though the untoned rules for them come later, because the tone attribute makes
    // them more specific.
    for (const Tone tone : kTones) {
        const QString colour = AppTheme::toneColour(tone).name();
        const QString ink = AppTheme::toneInk(tone).name();
        // darker(110) divides the colour's value by 1.1, so a main colour of value 220 hovers at
        // 200 in the same hue.
        rules += QStringLiteral(
                     "QPushButton[variant=\"action\"][tone=\"%1\"] { background: %2; }\n"
                     "QPushButton[variant=\"action\"][tone=\"%1\"]:hover { background: %3; }\n"
                     "QProgressBar[variant=\"thinProgress\"][tone=\"%1\"]::chunk { background: "
                     "%2; }\n"
                     "QLabel[variant=\"countPill\"][tone=\"%1\"] { background: %2; }\n"
                     "QLabel[variant=\"statusTitle\"][tone=\"%1\"] { color: %4; }\n"
                     "QLabel[variant=\"statusFigure\"][tone=\"%1\"] { color: %4; }\n")
                     .arg(QLatin1String(toneName(tone)), colour,
                          AppTheme::toneColour(tone).darker(110).name(), ink);
    }
    // After the tones, so that a disabled action is grey in every tone.
    rules += QStringLiteral(R"(QPushButton[variant="action"]:disabled { background: )" QSS_OUTLINE
                            R"(; color: )" QSS_SURFACE_MUTED R"(; }
QLabel[variant="statusTitle"] {
    color: )" QSS_TEXT_SECONDARY R"(; font-size: 15px; font-weight: 700; background: transparent;
}
QLabel[variant="statusFigure"] {
    color: )" QSS_TEXT_SECONDARY R"(; font-size: 26px; font-weight: 800; background: transparent;
}
)");
    return rules;
}

// The deeper end of a tone's gradient, where a banner's light falls off.
QColor toneDeep(Tone tone) {
    // Only Neutral falls back on a plain text colour; Danger's deep end is the same dangerText
    // that toneInk gives Danger. The return after the switch is reached only for a value outside
    // the five enumerators.
    switch (tone) {
        case Tone::Neutral:
            return AppTheme::textMuted;
        case Tone::Info:
            return AppTheme::infoDark;
        case Tone::Success:
            return AppTheme::successDark;
        case Tone::Warning:
            return AppTheme::warningDark;
        case Tone::Danger:
            return AppTheme::dangerText;
    }
    return AppTheme::textMuted;
}

// The looks shared by the screens of sales, customers, the dashboard and
// sign-in, each in every tone where it takes one. They follow the boxes, so a
// button's disabled rule here wins over its tone at equal specificity.
QString screenLooks() {
    // textLink keeps a transparent 2 px border at rest, so :focus only recolours it and the link
    // does not move by 2 px when focused; the raisedCard hover rule is written for
    // QAbstractButton, so a raisedCard that is a plain widget does not change on hover.
    QString rules = QStringLiteral(
        R"(
QPushButton[variant="textLink"] {
    background: transparent; border: 2px solid transparent; border-radius: 6px; padding: 4px 6px;
    color: )" QSS_PRIMARY R"(; font-size: 14px; font-weight: 600;
}
QPushButton[variant="textLink"]:hover { text-decoration: underline; }
QPushButton[variant="textLink"]:focus { border-color: )" QSS_FOCUS_RING R"(; outline: none; }
QWidget[variant="raisedCard"] { background: white; border-radius: 12px; }
QAbstractButton[variant="raisedCard"]:hover { background: )" QSS_SURFACE_ALT R"(; }
QPushButton[variant="sideAction"] {
    background: white; border: 1px solid )" QSS_DIVIDER R"(; border-radius: 10px; text-align: left;
}
QPushButton[variant="sideAction"]:hover { background: )" QSS_SURFACE_ALT R"(; }
QPushButton[variant="sideAction"]:focus { border: 2px solid )" QSS_PRIMARY R"(; }
QPushButton[variant="sideAction"] QLabel { font-size: 14px; font-weight: 600; color: )" QSS_TEXT
        R"(; }
QPushButton[variant="sideAction"] QLabel:disabled { color: )" QSS_TEXT_HINT R"(; }
QWidget[variant="veil"] { background: rgba(255,255,255,46); border-radius: 8px; }
QLabel[variant="onDarkStrongText"] { font-size: 15px; font-weight: 700; color: white; }
QLabel[variant="cardTitle"] { font-size: 17px; font-weight: 700; color: )" QSS_TEXT R"(; }
)");
    // Appends the tone-dependent screen rules for one selector suffix: %2 is the fill for icon
    // tiles, %3 the main colour for solid buttons, tone text and the banner's start, %4 the ink
    // for a solid button's focus ring, and %5 toneDeep for the banner's end. The banner gradient
    // runs from the top-left corner (x1:0, y1:0) to the bottom-right (x2:1, y2:1).
    const auto looks = [&](const QString& selector, Tone tone) {
        const QString colour = AppTheme::toneColour(tone).name();
        rules += QStringLiteral(
                     "QWidget[variant=\"iconTile\"]%1 { background: %2; border: none; "
                     "border-radius: 12px; }\n"
                     "QPushButton[variant=\"solid\"]%1 { background: %3; color: white; border: "
                     "none; border-radius: 8px; padding: 0 16px; font-size: 16px; font-weight: "
                     "700; }\n"
                     "QPushButton[variant=\"solid\"]%1:focus { border: 2px solid %4; }\n"
                     "QLabel[variant=\"toneText\"]%1 { color: %3; font-size: 16px; font-weight: "
                     "700; border: none; }\n"
                     "QWidget[variant=\"banner\"]%1 { background: qlineargradient(x1:0, y1:0, "
                     "x2:1, y2:1, stop:0 %3, stop:1 %5); }\n")
                     .arg(selector, AppTheme::toneFill(tone).name(), colour,
                          AppTheme::toneInk(tone).name(), toneDeep(tone).name());
        // Only toned suffixes recolour textLink: without a tone it keeps the primary colour from
        // the block above, while tone="neutral" turns it textHint grey through toneColour.
        if (!selector.isEmpty())
            rules += QStringLiteral("QPushButton[variant=\"textLink\"]%1 { color: %2; }\n")
                         .arg(selector, colour);
    };
    // Untoned first, then one copy per tone, in the same scheme as toneRules.
    looks(QString(), Tone::Neutral);
    for (const Tone tone : kTones)
        looks(QStringLiteral("[tone=\"%1\"]").arg(QLatin1String(toneName(tone))), tone);
    // [variant][tone] and [variant]:disabled each count two class-level selectors, so the tie goes
    // to this later rule and a disabled solid button turns grey in every tone; written before the
    // loop, it would lose to the toned background.
    rules += QStringLiteral("QPushButton[variant=\"solid\"]:disabled { background: " QSS_OUTLINE
                            "; color: " QSS_SURFACE_MUTED "; }\n");
    return rules;
}

}  // namespace

// The strongest colour of a tone, used for solid fills, bars, pills and tone text; neutral maps to
// the hint grey. As in the other three lookups, the return after the switch is reached only for a
// value outside the five enumerators.
QColor AppTheme::toneColour(Tone tone) {
    switch (tone) {
        case Tone::Neutral:
            return textHint;
        case Tone::Info:
            return info;
        case Tone::Success:
            return success;
        case Tone::Warning:
            return warning;
        case Tone::Danger:
            return danger;
    }
    return textHint;
}

// The light background of a toned box, panel, chip or icon tile; Success uses the primary
// container rather than a colour of its own, just as toneEdge and toneInk give it the primary
// outline and on-primary ink.
QColor AppTheme::toneFill(Tone tone) {
    switch (tone) {
        case Tone::Neutral:
            return surfaceAlt;
        case Tone::Info:
            return infoContainer;
        case Tone::Success:
            return primaryContainer;
        case Tone::Warning:
            return warningContainer;
        case Tone::Danger:
            return dangerContainer;
    }
    return surfaceAlt;
}

// The 1 px border of toned boxes and panels; neutral uses the general border colour.
QColor AppTheme::toneEdge(Tone tone) {
    switch (tone) {
        case Tone::Neutral:
            return border;
        case Tone::Info:
            return infoOutline;
        case Tone::Success:
            return primaryOutline;
        case Tone::Warning:
            return warningOutline;
        case Tone::Danger:
            return dangerOutline;
    }
    return border;
}

// The text colour laid on a tone's fill (note text, chip labels, status titles and figures), also
// used for a solid button's focus ring.
QColor AppTheme::toneInk(Tone tone) {
    switch (tone) {
        case Tone::Neutral:
            return textSecondary;
        case Tone::Info:
            return onInfoContainer;
        case Tone::Success:
            return onPrimaryContainer;
        case Tone::Warning:
            return onWarningContainer;
        case Tone::Danger:
            return dangerText;
    }
    return textSecondary;
}

// Sets only light colours; the palette repeats the ThemeData colours so that widgets the sheet
// does not style still use them.
ThemeData AppTheme::lightTheme() {
    ThemeData t;
    t.primary = primary;
    // secondary takes the success colour; there is no separate secondary constant.
    t.secondary = success;
    t.surface = Qt::white;
    t.background = background;
    t.error = error;
    t.appBarBackground = primary;
    t.appBarForeground = Qt::white;

    QPalette p;
    p.setColor(QPalette::Window, t.surface);
    p.setColor(QPalette::Base, Qt::white);
    // AlternateBase takes the page background, so item views with alternating rows stripe in that
    // colour while Base stays white.
    p.setColor(QPalette::AlternateBase, t.background);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Text, text);
    // Buttons painted from the palette are primary with white text; Highlight and Link share the
    // same primary.
    p.setColor(QPalette::Button, t.primary);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, t.primary);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, t.primary);
    p.setColor(QPalette::PlaceholderText, textMuted);
    t.palette = p;

    // The sheet is rebuilt on each call and stored with the theme for the caller to apply.
    t.styleSheet = applicationStyleSheet();
    return t;
}

// formChoice pads 38 px on the right to match its 38 px drop-down area, which is wider than the
// general 32 px, so its text stops before that area. Its [error="true"] rules repeat the general
// ones because its own :hover and :focus rules would otherwise outrank or tie with them and,
// coming later, win.
QString AppTheme::applicationStyleSheet() {
    // In the general block, each error rule adds an attribute to its :focus counterpart, so a
    // field with error="true" keeps the error colour and only thickens to 2 px when focused; the
    // drop-down arrow's image is set to none at zero size, so combo boxes draw no arrow of their
    // own.
    return QStringLiteral(
               R"(
QWidget { font-family: "Noto Sans"; font-size: 14px; }
QLineEdit, QTextEdit, QPlainTextEdit, QComboBox {
    border: 1px solid )" QSS_TEXT_HINT
               R"(; border-radius: 8px; padding: 8px 10px; background: white;
}
QAbstractSpinBox {
    border: 1px solid )" QSS_TEXT_HINT
               R"(; border-radius: 8px; padding: 8px 10px; background: white;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QComboBox:focus, QAbstractSpinBox:focus {
    border: 2px solid )" QSS_PRIMARY R"(;
}
QLineEdit[error="true"], QTextEdit[error="true"], QPlainTextEdit[error="true"],
QComboBox[error="true"], QAbstractSpinBox[error="true"] { border: 1px solid )" QSS_ERROR R"(; }
QLineEdit[error="true"]:focus, QTextEdit[error="true"]:focus, QPlainTextEdit[error="true"]:focus,
QComboBox[error="true"]:focus, QAbstractSpinBox[error="true"]:focus { border: 2px solid )" QSS_ERROR
               R"(; }
QLineEdit:disabled, QComboBox:disabled, QAbstractSpinBox:disabled { color: )" QSS_TEXT_HINT
               R"(; border-color: )" QSS_BORDER R"(; }
QComboBox::drop-down { border: none; width: 32px; }
QComboBox::down-arrow { image: none; width: 0; height: 0; }
QComboBox QAbstractItemView {
    background: white; color: )" QSS_TEXT R"(; border: 1px solid )" QSS_BORDER
               R"(; border-radius: 8px; padding: 4px;
    outline: 0; selection-background-color: )" QSS_PRIMARY_CONTAINER
               R"(; selection-color: )" QSS_ON_PRIMARY_CONTAINER R"(;
}
QComboBox QAbstractItemView::item { min-height: 32px; padding: 0 12px; }
QComboBox QAbstractItemView::item:hover { background: )" QSS_BACKGROUND R"(; }
QMenu { background: white; color: )" QSS_TEXT R"(; border: 1px solid )" QSS_BORDER
               R"(; border-radius: 8px; padding: 4px; }
QMenu::item { padding: 8px 24px 8px 12px; border-radius: 6px; }
QMenu::item:selected { background: )" QSS_PRIMARY_CONTAINER R"(; color: )" QSS_ON_PRIMARY_CONTAINER
               R"(; }
QMenu::item:disabled { color: )" QSS_TEXT_HINT R"(; }
QMenu::separator { height: 1px; background: )" QSS_DIVIDER R"(; margin: 4px 8px; }
QToolTip { background: )" QSS_INVERSE_SURFACE
               R"(; color: white; border: none; border-radius: 4px; padding: 6px 8px; font-size: 12px; }
QPushButton:disabled { color: )" QSS_TEXT_HINT R"(; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 2px; }
QScrollBar::handle:vertical, QScrollBar::handle:horizontal { background: )" QSS_OUTLINE
               R"(; border-radius: 3px; }
QScrollBar::handle:vertical { min-height: 32px; }
QScrollBar::handle:horizontal { min-width: 32px; }
QScrollBar::handle:hover { background: )" QSS_TEXT_HINT R"(; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
)"
               // The named looks (Variant, widgets/common/style_variant.h). They come
               // last, so at equal specificity a look wins over the general rule of its
               // kind (QPushButton:disabled, QLineEdit:focus), as a widget's own sheet did.
               ) +
           sharedLooks() +
           QStringLiteral(R"(
QPushButton[variant="primary"] {
    background: )" QSS_PRIMARY R"(; color: white; border: none; border-radius: 8px;
    padding: 8px 24px; font-weight: 600;
}
QPushButton[variant="primary"]:hover { background: )" QSS_PRIMARY_HOVER R"(; }
QPushButton[variant="primary"]:focus { border: 2px solid )" QSS_ON_PRIMARY_CONTAINER R"(; }
QPushButton[variant="floating"] {
    background: )" QSS_PRIMARY R"(; color: white; border: none; border-radius: 16px;
    padding: 0 22px; font-size: 15px; font-weight: 600;
}
QPushButton[variant="floating"]:hover { background: )" QSS_PRIMARY_HOVER R"(; }
QPushButton[variant="floating"]:focus { border: 2px solid )" QSS_ON_PRIMARY_CONTAINER R"(; }
QPushButton[variant="floating"]:disabled { background: )" QSS_OUTLINE
                          R"(; color: )" QSS_SURFACE_MUTED R"(; }
QPushButton[variant="sheetClose"] { background: )" QSS_SURFACE_MUTED
                          R"(; border: none; border-radius: 18px; }
QPushButton[variant="sheetClose"]:focus { border: 2px solid )" QSS_TEXT_MUTED R"(; }
QToolButton[variant="onPrimaryIcon"], QPushButton[variant="onPrimaryIcon"] {
    border: none; background: transparent;
}
QToolButton[variant="onPrimaryIcon"]:hover, QToolButton[variant="onPrimaryIcon"]:focus,
QPushButton[variant="onPrimaryIcon"]:hover, QPushButton[variant="onPrimaryIcon"]:focus {
    background: rgba(255,255,255,40); border-radius: 20px;
}
QToolButton[variant="bareIcon"] { border: none; background: transparent; }
QLineEdit[variant="search"] {
    border: 1px solid )" QSS_BORDER R"(; border-radius: 8px; padding: 0 8px;
    background: )" QSS_SURFACE_ALT R"(; font-size: 14px;
}
QLineEdit[variant="search"]:focus { border: 2px solid )" QSS_PRIMARY R"(; background: white; }
QComboBox[variant="formChoice"] {
    border-radius: 12px; padding: 0 38px 0 14px; font-size: 16px; color: )" QSS_TEXT R"(;
}
QComboBox[variant="formChoice"]:hover { border-color: )" QSS_TEXT_SUBTLE R"(; }
QComboBox[variant="formChoice"]:focus { border: 2px solid )" QSS_PRIMARY R"(; }
QComboBox[variant="formChoice"][error="true"] { border: 1px solid )" QSS_ERROR R"(; }
QComboBox[variant="formChoice"][error="true"]:focus { border: 2px solid )" QSS_ERROR R"(; }
QComboBox[variant="formChoice"]:disabled { color: )" QSS_TEXT_HINT R"(; border-color: )" QSS_BORDER
                          R"(; }
QComboBox[variant="formChoice"]::drop-down { border: none; width: 38px; }
QLabel[variant="heading"] { font-size: 20px; font-weight: 700; color: )" QSS_TEXT R"(; }
QLabel[variant="title"] { font-size: 18px; font-weight: 700; color: )" QSS_TEXT R"(; }
QLabel[variant="sectionTitle"] { font-size: 16px; font-weight: 700; color: )" QSS_TEXT R"(; }
QLabel[variant="body"] { font-size: 15px; color: )" QSS_TEXT_SECONDARY R"(; }
QLabel[variant="hint"] { font-size: 13px; color: )" QSS_TEXT_MUTED R"(; }
QLabel[variant="note"] { font-size: 12px; color: )" QSS_TEXT_MUTED R"(; }
QLabel[variant="emptyText"] { font-size: 16px; color: )" QSS_TEXT_MUTED R"(; }
QLabel[variant="errorText"] { font-size: 16px; color: )" QSS_DANGER_STRONG R"(; }
QLabel[variant="onDarkText"] { font-size: 14px; color: white; }
QWidget[variant="tinted"] { background: )" QSS_BACKGROUND R"(; }
QWidget[variant="muted"] { background: )" QSS_SURFACE_MUTED R"(; }
QWidget[variant="surface"] { background: white; }
QWidget[variant="clear"] { background: transparent; }
QWidget[variant="appBar"] { background: )" QSS_PRIMARY R"(; }
QWidget[variant="topBar"] { background: white; border-bottom: 1px solid )" QSS_DIVIDER R"(; }
QWidget[variant="footer"] { background: white; border-top: 1px solid )" QSS_BORDER R"(; }
QWidget[variant="sideColumn"] { background: white; border-right: 1px solid )" QSS_BORDER R"(; }
QWidget[variant="card"] {
    background: white; border-radius: 12px; border: 1px solid )" QSS_DIVIDER R"(;
}
QWidget[variant="progressBand"] { background: )" QSS_PRIMARY_CONTAINER R"(; }
QWidget[variant="sheetHandle"] { background: )" QSS_BORDER R"(; border-radius: 2px; }
QFrame[variant="rule"] { color: )" QSS_BORDER R"(; }
QFrame[variant="borderLine"] { background: )" QSS_BORDER R"(; border: none; }
QFrame[variant="dividerLine"] { background: )" QSS_DIVIDER R"(; border: none; }
)") + toneRules() +
           screenLooks();
}
