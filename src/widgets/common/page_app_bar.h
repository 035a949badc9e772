#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The green bar at the top of a page opened over the main window: its own
// back button, the title, and the page's actions at the end. The navigator
// draws no second back button above a page that has one.
class PageAppBar : public QWidget {
    Q_OBJECT
public:
    // `name` is the bar's object name; the back button gets `backName`.
    PageAppBar(const QString& name, const QString& backName, QWidget* parent);

    QToolButton* backButton() const { return m_back; }
    // The title, plain text, filling the space between back and actions.
    QLabel* setTitle(const QString& text, const QString& name = {}, int weight = 600);
    // A round white icon button at the end of the bar.
    QToolButton* addIconAction(const QString& name, const QString& icon, const QString& tip);
    // A white text button at the end of the bar.
    QPushButton* addTextAction(const QString& name, const QString& text);

private:
    QHBoxLayout* m_row;
    QToolButton* m_back;
    QLabel* m_title;
};

// A form page's bar: back, the title and the save action, each named after
// `prefix` ("<prefix>AppBar", "<prefix>BackButton", "<prefix>Title",
// "<prefix>SaveAction").
struct FormPageBar {
    PageAppBar* bar;
    QPushButton* save;
};
FormPageBar buildFormPageBar(const QString& prefix, const QString& title, const QString& saveText,
                             QWidget* page);

// Lays out a form page: light grey, `bar` on top and under it a body that
// shows `form`, or a loading indicator (index 1) while a save runs.
QStackedWidget* layOutFormPage(QWidget* page, QWidget* bar, QWidget* form, const QString& bodyName);
