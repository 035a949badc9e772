#pragma once

#include <QWidget>

// Stands in for a page that is not built yet, so every route opens something.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString& title, QWidget* parent = nullptr);
};
