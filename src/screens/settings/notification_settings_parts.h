#pragma once

// Pieces of the stock-alert settings page shared by its files: the status
// rows and switch boxes it builds and redraws, and its hint text. Not for
// use elsewhere.

#include <QColor>
#include <QWidget>

#include "screens/settings/notification_settings_screen.h"

class CircularProgressIndicator;
class QLabel;
class ToggleSwitch;

namespace notification_settings_detail {

// A wrapped line of secondary text.
QLabel* hint(const QString& text, QWidget* parent);

}  // namespace notification_settings_detail

// One status row: a label at the left, the value in a tinted chip at the right.
class NotificationSettingsScreen::StatusRow : public QWidget {
public:
    StatusRow(const char* name, const QString& label, QWidget* parent);
    void setValue(const QString& text, const QColor& colour);
    QString value() const;
    QColor colour() const { return m_colour; }

private:
    QLabel* m_label;
    QLabel* m_value;
    QColor m_colour;
};

// A switch in a tinted box, with a title, a subtitle and an optional mark
// at its left that follows the switch.
class NotificationSettingsScreen::SwitchBox : public QWidget {
public:
    SwitchBox(const char* name, const QColor& colour, bool withMark, QWidget* parent);

    // Shows `on` without reporting it as a change.
    void show(bool on, const QString& title, const QString& subtitle, bool tinted);
    void setBusy(bool busy);

    ToggleSwitch* toggle = nullptr;

private:
    QColor m_colour;
    QLabel* m_mark = nullptr;
    CircularProgressIndicator* m_busy = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
};
