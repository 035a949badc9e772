#pragma once

#include <QAbstractButton>
#include <QPixmap>

// The round add button that floats at the bottom right of the main window.
class FloatingActionButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSize = 56;
    static constexpr int kMargin = 16;

    explicit FloatingActionButton(QWidget* parent = nullptr);

    void setIconName(const QString& icon);
    QString iconName() const { return m_iconName; }

    QSize sizeHint() const override { return {kSize + 8, kSize + 8}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_iconName;
    QPixmap m_icon;
};
