#include "widgets/theme/app_theme.h"

ThemeData AppTheme::lightTheme() {
    ThemeData t;
    t.primary = primary;
    t.secondary = success;
    t.surface = Qt::white;
    t.background = background;
    t.error = error;
    t.appBarBackground = primary;
    t.appBarForeground = Qt::white;

    QPalette p;
    p.setColor(QPalette::Window, t.surface);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, t.background);
    p.setColor(QPalette::WindowText, onSurface);
    p.setColor(QPalette::Text, onSurface);
    p.setColor(QPalette::Button, t.primary);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, t.primary);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, t.primary);
    p.setColor(QPalette::PlaceholderText, textMuted);
    t.palette = p;

    t.styleSheet = QStringLiteral(
        R"(
QWidget { font-family: "Noto Sans"; font-size: 14px; }
QPushButton[role="primary"], QPushButton#primaryButton {
    background: )" QSS_PRIMARY
        R"(; color: white; border: none; border-radius: 8px; padding: 10px 18px; font-weight: 600;
}
QPushButton[role="primary"]:disabled { background: )" QSS_OUTLINE R"(; color: )" QSS_SURFACE_MUTED
        R"(; }
QPushButton[role="text"] { background: transparent; color: )" QSS_PRIMARY
        R"(; border: none; padding: 8px 12px; font-weight: 600; }
QPushButton[role="fab"] { background: )" QSS_PRIMARY
        R"(; color: white; border: none; border-radius: 16px; padding: 14px 18px; font-weight: 600; }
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
QFrame[role="card"] { background: white; border-radius: 12px; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 2px; }
QScrollBar::handle:vertical, QScrollBar::handle:horizontal { background: )" QSS_OUTLINE
        R"(; border-radius: 3px; }
QScrollBar::handle:vertical { min-height: 32px; }
QScrollBar::handle:horizontal { min-width: 32px; }
QScrollBar::handle:hover { background: )" QSS_TEXT_HINT R"(; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QFrame[role="appBar"] { background: )" QSS_PRIMARY R"(; color: white; }
)");
    return t;
}
