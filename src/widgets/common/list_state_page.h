#pragma once

#include <QString>

class QColor;
class QLabel;
class QPushButton;
class QWidget;

// What a list shows in place of its rows when it has none to show (empty,
// failed to load): a 64 px icon centred over a text that wraps, and under
// them, when asked for, a button (retry, clear the search).
struct ListStatePage {
    QWidget* page = nullptr;
    QLabel* text = nullptr;         // empty until the list says why
    QPushButton* button = nullptr;  // null without `buttonText`
};

// The page named `objectName`; the text takes `textStyle` (a style-sheet
// fragment; none leaves it to a variant the caller sets).
ListStatePage listStatePage(const QString& objectName, const QString& icon,
                            const QColor& iconColour, const QString& buttonText = QString(),
                            const QString& textStyle = QString());
