#pragma once

#include <QWidget>

// The busy indicator shown in place of a page's content while it loads: a
// 50 px spinner in the brand green, centred in the space it is given.
class LoadingWidget : public QWidget {
    Q_OBJECT
public:
    explicit LoadingWidget(QWidget* parent = nullptr);
};
