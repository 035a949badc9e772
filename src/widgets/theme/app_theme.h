#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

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
    static inline const QColor brandGreen{0x00, 0xC8, 0x53};
    static inline const QColor successGreen{0x4C, 0xAF, 0x50};
    static inline const QColor lightBackground{0xF1, 0xF8, 0xE9};
    static inline const QColor errorRed{0xD3, 0x2F, 0x2F};
    static inline const QColor warningOrange{0xFF, 0x98, 0x00};
    // Failure messages and destructive buttons.
    static inline const QColor failureRed{0xF4, 0x43, 0x36};
    static inline const QColor textTeal{0x00, 0x69, 0x5C};
    static inline const QColor titleBarBackground{0x1E, 0x1E, 0x1E};

    // White at `opacity` (0 to 1): the light touches on dark title bars.
    static QColor whiteAt(qreal opacity) {
        QColor c(Qt::white);
        c.setAlphaF(opacity);
        return c;
    }

    // A new theme value on every read.
    static ThemeData lightTheme();
};
