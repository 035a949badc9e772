#pragma once

#include <QAbstractButton>
#include <functional>

class CircularProgressIndicator;

// The full-width primary button of a form. While loading it shows a white
// spinner in place of its label and ignores every press; without an
// `onPressed` action it is shown disabled with its label.
class LoadingButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit LoadingButton(const QString& text, QWidget* parent = nullptr);
    LoadingButton(const QString& text, std::function<void()> onPressed, QWidget* parent = nullptr);

    // An empty action disables the button.
    void setOnPressed(std::function<void()> onPressed);
    bool hasOnPressed() const { return static_cast<bool>(m_onPressed); }

    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();
    void runOnPressed();

    std::function<void()> m_onPressed;
    bool m_loading = false;
    bool m_hovered = false;
    CircularProgressIndicator* m_spinner;
};
