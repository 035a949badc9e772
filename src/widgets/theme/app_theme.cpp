#include "widgets/theme/app_theme.h"

ThemeData AppTheme::lightTheme() {
    ThemeData t;
    t.primary = brandGreen;
    t.secondary = successGreen;
    t.surface = Qt::white;
    t.background = lightBackground;
    t.error = errorRed;
    t.appBarBackground = brandGreen;
    t.appBarForeground = Qt::white;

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

    const QString green = t.primary.name();
    const QString error = t.error.name();
    t.styleSheet = QStringLiteral(R"(
QWidget { font-family: "Noto Sans"; font-size: 14px; }
QPushButton[role="primary"], QPushButton#primaryButton {
    background: %1; color: white; border: none; border-radius: 8px; padding: 10px 18px; font-weight: 600;
}
QPushButton[role="primary"]:disabled { background: #BDBDBD; color: #F5F5F5; }
QPushButton[role="text"] { background: transparent; color: %1; border: none; padding: 8px 12px; font-weight: 600; }
QPushButton[role="fab"] { background: %1; color: white; border: none; border-radius: 16px; padding: 14px 18px; font-weight: 600; }
QLineEdit, QTextEdit, QPlainTextEdit, QComboBox {
    border: 1px solid #9E9E9E; border-radius: 8px; padding: 8px 10px; background: white;
}
QAbstractSpinBox {
    border: 1px solid #9E9E9E; border-radius: 8px; padding: 8px 10px; background: white;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QComboBox:focus, QAbstractSpinBox:focus {
    border: 2px solid %1;
}
QLineEdit[error="true"], QTextEdit[error="true"], QPlainTextEdit[error="true"],
QComboBox[error="true"], QAbstractSpinBox[error="true"] { border: 1px solid %2; }
QLineEdit[error="true"]:focus, QTextEdit[error="true"]:focus, QPlainTextEdit[error="true"]:focus,
QComboBox[error="true"]:focus, QAbstractSpinBox[error="true"]:focus { border: 2px solid %2; }
QLineEdit:disabled, QComboBox:disabled, QAbstractSpinBox:disabled { color: #9E9E9E; border-color: #E0E0E0; }
QComboBox::drop-down { border: none; width: 32px; }
QComboBox::down-arrow { image: none; width: 0; height: 0; }
QComboBox QAbstractItemView {
    background: white; color: #212121; border: 1px solid #E0E0E0; border-radius: 8px; padding: 4px;
    outline: 0; selection-background-color: #E8F5E9; selection-color: #1B5E20;
}
QComboBox QAbstractItemView::item { min-height: 32px; padding: 0 12px; }
QComboBox QAbstractItemView::item:hover { background: #F1F8E9; }
QMenu { background: white; color: #212121; border: 1px solid #E0E0E0; border-radius: 8px; padding: 4px; }
QMenu::item { padding: 8px 24px 8px 12px; border-radius: 6px; }
QMenu::item:selected { background: #E8F5E9; color: #1B5E20; }
QMenu::item:disabled { color: #9E9E9E; }
QMenu::separator { height: 1px; background: #EEEEEE; margin: 4px 8px; }
QToolTip { background: #323232; color: white; border: none; border-radius: 4px; padding: 6px 8px; font-size: 12px; }
QPushButton:disabled { color: #9E9E9E; }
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
