#pragma once

#include <QColor>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

// A text of at most `maxLines` lines, wrapped at word boundaries, the last
// line cut with an ellipsis when the text goes on; painted as plain text, so
// server and user text never turns into markup. Its height follows its width.
class ElidedText : public QWidget {
public:
    ElidedText(const QString& text, int pixelSize, bool bold, const QColor& colour, int maxLines,
               Qt::Alignment alignment, QWidget* parent);

    QString text() const { return m_text; }
    // Replaces the text; its height follows at the next layout.
    void setText(const QString& text);
    // The lines as drawn at `width`.
    QStringList lines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_colour;
    int m_maxLines;
    Qt::Alignment m_alignment;
};

// One line of plain text cut with an ellipsis at the label's width instead of
// widening its layout (or, centred, losing both ends); the full text stays as
// tooltip and accessible name.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(const QString& text, QWidget* parent);

    QString fullText() const { return m_full; }
    // Replaces the text; it is cut again at the current width.
    void setFullText(const QString& text);
    // As wide as the whole text, so a layout that has the room shows all of it.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A style sheet's font arrives after the text was first cut.
    void changeEvent(QEvent* event) override;

private:
    QString m_full;
};
