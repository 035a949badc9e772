#pragma once

#include <QAbstractButton>

class CircularProgressIndicator;

// The full-width primary button of a form, 48 high. While loading it shows a
// white spinner in place of its label and ignores every press, whatever its
// enabled state; a disabled button shows its label greyed.
class LoadingButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit LoadingButton(const QString& text, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyEnabled();

    bool m_loading = false;
    bool m_wantEnabled = true;
    bool m_applying = false;
    CircularProgressIndicator* m_spinner;
};
