/*
 * Builds the light theme as one ThemeData: the brand colours, a QPalette derived from them, and a
 * style sheet filled from the same colour values, so the palette and the sheet agree. A change to
 * brandGreen or errorRed reaches the palette roles and the sheet together.
 */
#include "core/theme/app_theme.h"

ThemeData AppTheme::lightTheme() {
    ThemeData t;
    t.primary = brandGreen;
    t.secondary = successGreen;
    t.surface = Qt::white;
    t.background = lightBackground;
    t.error = errorRed;
    // The app bar takes brandGreen, the same value as primary, so the bar and the sheet's appBar
    // rule match.
    t.appBarBackground = brandGreen;
    t.appBarForeground = Qt::white;

    // Buttons, highlight and links all take primary, and AlternateBase takes the theme's
    // background, not white.
    QPalette p;
    p.setColor(QPalette::Window, t.surface);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, t.background);
    p.setColor(QPalette::WindowText, QColor(0x1C, 0x1B, 0x1F));
    p.setColor(QPalette::Text, QColor(0x1C, 0x1B, 0x1F));
    p.setColor(QPalette::Button, t.primary);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, t.primary);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, t.primary);
    p.setColor(QPalette::PlaceholderText, QColor(0x75, 0x75, 0x75));
    t.palette = p;

    // name() gives each colour as "#rrggbb" text, a form the style sheet accepts.
    const QString green = t.primary.name();
    const QString error = t.error.name();
    // %1 is the primary colour and %2 the error colour, both filled by a single arg() call.
    // Widgets opt in through a "role" property ("primary", "text", "fab", "card", "appBar") or
    // through "error" set to true. The disabled grey and the scrollbar greys are fixed, not taken
    // from the theme.
    t.styleSheet = QStringLiteral(R"(
QWidget { font-family: "Noto Sans"; font-size: 14px; }
QPushButton[role="primary"], QPushButton#primaryButton {
    background: %1; color: white; border: none; border-radius: 8px; padding: 10px 18px; font-weight: 600;
}
QPushButton[role="primary"]:disabled { background: #9E9E9E; }
QPushButton[role="text"] { background: transparent; color: %1; border: none; padding: 8px 12px; font-weight: 600; }
QPushButton[role="fab"] { background: %1; color: white; border: none; border-radius: 16px; padding: 14px 18px; font-weight: 600; }
QLineEdit, QTextEdit, QPlainTextEdit, QComboBox {
    border: 1px solid #9E9E9E; border-radius: 8px; padding: 8px 10px; background: white;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QComboBox:focus { border: 2px solid %1; }
QLineEdit[error="true"], QTextEdit[error="true"] { border: 1px solid %2; }
QFrame[role="card"] { background: white; border-radius: 12px; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 2px; }
QScrollBar::handle:vertical, QScrollBar::handle:horizontal { background: #BDBDBD; border-radius: 3px; }
QScrollBar::handle:vertical { min-height: 32px; }
QScrollBar::handle:horizontal { min-width: 32px; }
QScrollBar::handle:hover { background: #9E9E9E; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QFrame[role="appBar"] { background: %1; color: white; }
)")
                       .arg(green, error);
    return t;
}
