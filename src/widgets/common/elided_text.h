#pragma once

#include <QColor>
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
