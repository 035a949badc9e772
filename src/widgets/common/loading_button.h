#pragma once

#include <QAbstractButton>
#include <QColor>

class CircularProgressIndicator;

// The full-width primary button of a form, 48 high. While loading it shows a
// white spinner in place of its label and ignores every press, whatever its
// enabled state; a disabled button shows its label greyed.
class LoadingButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit LoadingButton(const QString& text, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    // Busy, a button with an icon shows the spinner in the icon's place beside
    // its label; one without shows the spinner alone.
    void setLoading(bool loading);
    // The fill of the enabled button (the brand green unless told).
    void setColour(const QColor& colour);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyEnabled();
    QRect iconRect() const;

    bool m_loading = false;
    bool m_wantEnabled = true;
    bool m_applying = false;
    QColor m_colour;
    CircularProgressIndicator* m_spinner;
};
