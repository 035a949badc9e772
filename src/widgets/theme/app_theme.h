#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

// Every colour of the program is one of the roles below, named by what it
// means. A style sheet names a role by its text form, pasted into the literal
// at compile time: QStringLiteral("color: " QSS_TEXT_MUTED ";"). Code that
// paints uses the QColor of the same role: AppTheme::textMuted.
// Text and lines.
#define QSS_TEXT "#212121"
#define QSS_TEXT_SECONDARY "#424242"
#define QSS_TEXT_SUBTLE "#616161"
#define QSS_TEXT_MUTED "#757575"
#define QSS_TEXT_HINT "#9E9E9E"
#define QSS_TEXT_NOTE "#455A64"
#define QSS_OUTLINE "#BDBDBD"
#define QSS_BORDER "#E0E0E0"
#define QSS_DIVIDER "#EEEEEE"
// Surfaces.
#define QSS_SURFACE_HOVER "#F0F0F0"
#define QSS_SURFACE_MUTED "#F5F5F5"
#define QSS_SURFACE_ALT "#FAFAFA"
#define QSS_INVERSE_SURFACE "#323232"
#define QSS_TITLE_BAR_BACKGROUND "#1E1E1E"
#define QSS_BACKGROUND "#F1F8E9"
// The brand green and its tints.
#define QSS_PRIMARY "#00C853"
#define QSS_PRIMARY_HOVER "#00B64B"
#define QSS_PRIMARY_DARK "#00A846"
#define QSS_PRIMARY_DEEP "#00963E"
#define QSS_PRIMARY_BRIGHT "#00E676"
#define QSS_PRIMARY_DISABLED "#80E0A9"
#define QSS_PRIMARY_SELECTED "#C8F7D8"
#define QSS_PRIMARY_TINT "#F1FBF4"
#define QSS_PRIMARY_CONTAINER "#E8F5E9"
#define QSS_PRIMARY_OUTLINE "#C8E6C9"
#define QSS_PRIMARY_OUTLINE_STRONG "#A5D6A7"
#define QSS_ON_PRIMARY_CONTAINER "#1B5E20"
// Success: paid, active, in stock.
#define QSS_SUCCESS "#4CAF50"
#define QSS_SUCCESS_STRONG "#43A047"
#define QSS_SUCCESS_DARK "#388E3C"
#define QSS_SUCCESS_TEXT "#2E7D32"
#define QSS_SUCCESS_OLIVE "#558B2F"
// Failures, destructive actions, cancelled.
#define QSS_ERROR "#D32F2F"
#define QSS_DANGER "#F44336"
#define QSS_DANGER_STRONG "#E53935"
#define QSS_DANGER_TEXT "#C62828"
#define QSS_DANGER_DEEP "#B71C1C"
#define QSS_DANGER_CONTAINER "#FFEBEE"
#define QSS_DANGER_OUTLINE "#FFCDD2"
// Warnings, pending, low stock.
#define QSS_WARNING "#FF9800"
#define QSS_WARNING_STRONG "#FB8C00"
#define QSS_WARNING_DARK "#F57C00"
#define QSS_ON_WARNING_CONTAINER "#E65100"
#define QSS_WARNING_CONTAINER "#FFF3E0"
#define QSS_WARNING_OUTLINE "#FFCC80"
#define QSS_WARNING_OUTLINE_STRONG "#FFB74D"
#define QSS_WARNING_LIGHT "#FFA726"
#define QSS_AMBER "#FFA000"
#define QSS_AMBER_LIGHT "#FFD54F"
// Information, neutral actions.
#define QSS_INFO "#2196F3"
#define QSS_INFO_STRONG "#1E88E5"
#define QSS_INFO_DARK "#1976D2"
#define QSS_INFO_TEXT "#1565C0"
#define QSS_ON_INFO_CONTAINER "#0D47A1"
#define QSS_INFO_CONTAINER "#E3F2FD"
#define QSS_INFO_OUTLINE "#BBDEFB"
#define QSS_INFO_OUTLINE_STRONG "#90CAF9"
// Accents that tell kinds apart (roles, payment methods, record kinds).
#define QSS_ACCENT_SKY "#03A9F4"
#define QSS_ACCENT_PURPLE "#9C27B0"
#define QSS_ACCENT_PURPLE_STRONG "#8E24AA"
#define QSS_ACCENT_PURPLE_DARK "#7B1FA2"
#define QSS_ACCENT_PURPLE_DEEP "#6A1B9A"
#define QSS_ACCENT_PURPLE_CONTAINER "#F3E5F5"
#define QSS_ACCENT_TEAL "#009688"
#define QSS_ACCENT_TEAL_STRONG "#00897B"
#define QSS_ACCENT_TEAL_DEEP "#004D40"
// Keyboard focus.
#define QSS_FOCUS_RING "#00695C"

enum class Tone;

// The program's only theme: a palette and one application style sheet.
struct ThemeData {
    QColor primary;
    QColor secondary;
    QColor surface;
    QColor background;
    QColor error;
    QColor appBarBackground;
    QColor appBarForeground;
    int appBarElevation = 2;
    int cardRadius = 12;
    int buttonRadius = 8;
    int inputRadius = 8;
    QPalette palette;
    QString styleSheet;
};

class AppTheme {
public:
    // Text and lines.
    static inline const QColor text{QSS_TEXT};
    static inline const QColor textSecondary{QSS_TEXT_SECONDARY};
    static inline const QColor textSubtle{QSS_TEXT_SUBTLE};
    static inline const QColor textMuted{QSS_TEXT_MUTED};
    static inline const QColor textHint{QSS_TEXT_HINT};
    static inline const QColor textNote{QSS_TEXT_NOTE};
    static inline const QColor outline{QSS_OUTLINE};
    static inline const QColor border{QSS_BORDER};
    static inline const QColor divider{QSS_DIVIDER};
    // Surfaces.
    static inline const QColor surfaceHover{QSS_SURFACE_HOVER};
    static inline const QColor surfaceMuted{QSS_SURFACE_MUTED};
    static inline const QColor surfaceAlt{QSS_SURFACE_ALT};
    static inline const QColor inverseSurface{QSS_INVERSE_SURFACE};
    static inline const QColor titleBarBackground{QSS_TITLE_BAR_BACKGROUND};
    static inline const QColor background{QSS_BACKGROUND};
    // The brand green and its tints.
    static inline const QColor primary{QSS_PRIMARY};
    static inline const QColor primaryHover{QSS_PRIMARY_HOVER};
    static inline const QColor primaryDark{QSS_PRIMARY_DARK};
    static inline const QColor primaryDeep{QSS_PRIMARY_DEEP};
    static inline const QColor primaryBright{QSS_PRIMARY_BRIGHT};
    static inline const QColor primaryDisabled{QSS_PRIMARY_DISABLED};
    static inline const QColor primarySelected{QSS_PRIMARY_SELECTED};
    static inline const QColor primaryTint{QSS_PRIMARY_TINT};
    static inline const QColor primaryContainer{QSS_PRIMARY_CONTAINER};
    static inline const QColor primaryOutline{QSS_PRIMARY_OUTLINE};
    static inline const QColor primaryOutlineStrong{QSS_PRIMARY_OUTLINE_STRONG};
    static inline const QColor onPrimaryContainer{QSS_ON_PRIMARY_CONTAINER};
    // Success: paid, active, in stock.
    static inline const QColor success{QSS_SUCCESS};
    static inline const QColor successStrong{QSS_SUCCESS_STRONG};
    static inline const QColor successDark{QSS_SUCCESS_DARK};
    static inline const QColor successText{QSS_SUCCESS_TEXT};
    static inline const QColor successOlive{QSS_SUCCESS_OLIVE};
    // Failures, destructive actions, cancelled.
    static inline const QColor error{QSS_ERROR};
    static inline const QColor danger{QSS_DANGER};
    static inline const QColor dangerStrong{QSS_DANGER_STRONG};
    static inline const QColor dangerText{QSS_DANGER_TEXT};
    static inline const QColor dangerDeep{QSS_DANGER_DEEP};
    static inline const QColor dangerContainer{QSS_DANGER_CONTAINER};
    static inline const QColor dangerOutline{QSS_DANGER_OUTLINE};
    // Warnings, pending, low stock.
    static inline const QColor warning{QSS_WARNING};
    static inline const QColor warningStrong{QSS_WARNING_STRONG};
    static inline const QColor warningDark{QSS_WARNING_DARK};
    static inline const QColor onWarningContainer{QSS_ON_WARNING_CONTAINER};
    static inline const QColor warningContainer{QSS_WARNING_CONTAINER};
    static inline const QColor warningOutline{QSS_WARNING_OUTLINE};
    static inline const QColor warningOutlineStrong{QSS_WARNING_OUTLINE_STRONG};
    static inline const QColor warningLight{QSS_WARNING_LIGHT};
    static inline const QColor amber{QSS_AMBER};
    static inline const QColor amberLight{QSS_AMBER_LIGHT};
    // Information, neutral actions.
    static inline const QColor info{QSS_INFO};
    static inline const QColor infoStrong{QSS_INFO_STRONG};
    static inline const QColor infoDark{QSS_INFO_DARK};
    static inline const QColor infoText{QSS_INFO_TEXT};
    static inline const QColor onInfoContainer{QSS_ON_INFO_CONTAINER};
    static inline const QColor infoContainer{QSS_INFO_CONTAINER};
    static inline const QColor infoOutline{QSS_INFO_OUTLINE};
    static inline const QColor infoOutlineStrong{QSS_INFO_OUTLINE_STRONG};
    // Accents that tell kinds apart (roles, payment methods, record kinds).
    static inline const QColor accentSky{QSS_ACCENT_SKY};
    static inline const QColor accentPurple{QSS_ACCENT_PURPLE};
    static inline const QColor accentPurpleStrong{QSS_ACCENT_PURPLE_STRONG};
    static inline const QColor accentPurpleDark{QSS_ACCENT_PURPLE_DARK};
    static inline const QColor accentPurpleDeep{QSS_ACCENT_PURPLE_DEEP};
    static inline const QColor accentPurpleContainer{QSS_ACCENT_PURPLE_CONTAINER};
    static inline const QColor accentTeal{QSS_ACCENT_TEAL};
    static inline const QColor accentTealStrong{QSS_ACCENT_TEAL_STRONG};
    static inline const QColor accentTealDeep{QSS_ACCENT_TEAL_DEEP};
    // Keyboard focus.
    static inline const QColor focusRing{QSS_FOCUS_RING};

    // White at `opacity` (0 to 1): the light touches on dark title bars.
    static QColor whiteAt(qreal opacity) {
        QColor c(Qt::white);
        c.setAlphaF(opacity);
        return c;
    }

    // The colours of a tone (models/tone.h), so a status looks the same
    // wherever it shows: its strong colour (a chip, a dot, an amount), the pale
    // fill and the edge of a box in that tone, and the ink of text on the fill.
    static QColor toneColour(Tone tone);
    static QColor toneFill(Tone tone);
    static QColor toneEdge(Tone tone);
    static QColor toneInk(Tone tone);

    // A new theme value on every read.
    static ThemeData lightTheme();
    // The one style sheet of the application: the general rules and the named
    // looks a widget takes with setVariant() (widgets/common/style_variant.h).
    static QString applicationStyleSheet();
};
