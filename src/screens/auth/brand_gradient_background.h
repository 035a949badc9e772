#pragma once

#include <QWidget>

// The green diagonal background of the login page and the sign-up wizard.
class BrandGradientBackground : public QWidget {
    Q_OBJECT
public:
    explicit BrandGradientBackground(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
