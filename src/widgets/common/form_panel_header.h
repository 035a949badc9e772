#pragma once

#include <QString>
#include <functional>

class QWidget;

// The green head of a form side panel: icon tile, title, subtitle and a ✕
// that stays active while a save runs (leaving never waits for the backend).
// Object names let tests and style sheets find each part.
struct FormPanelHeaderSpec {
    QString headerName;
    QString iconName;  // object name of the icon tile; may be empty
    QString titleName;
    QString subtitleName;
    QString closeName;
    QString icon;  // AppIcons name
    QString title;
    QString subtitle;
};

QWidget* buildFormPanelHeader(QWidget* parent, const FormPanelHeaderSpec& spec,
                              std::function<void()> onClose);
