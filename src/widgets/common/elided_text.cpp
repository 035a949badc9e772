/*
 * Two plain-text widgets that cut text to fit their width. ElidedText lays its text out with
 * QTextLayout into at most m_maxLines lines in lines(), and heightForWidth and paintEvent both use
 * that same list, so the height asked for matches what is drawn. ElidedLabel keeps the full text
 * apart from what QLabel shows and cuts it again with an ellipsis whenever its width, font or
 * style changes.
 */
#include "widgets/common/elided_text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

ElidedText::ElidedText(const QString& text, int pixelSize, bool bold, const QColor& colour,
                       int maxLines, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent),
      m_text(text),
      m_colour(colour),
      m_maxLines(maxLines),
      m_alignment(alignment) {
    QFont f = font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    setFont(f);
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ElidedText::setText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

int ElidedText::heightForWidth(int width) const {
    // One line spacing per line produced: three lines at a 20 px spacing ask for 60 px, while
    // empty text or a zero width asks for 0.
    return int(lines(width).size()) * QFontMetrics(font()).lineSpacing();
}

QSize ElidedText::sizeHint() const {
    // Asks for the whole text on one line; the height is taken at the current width.
    return {QFontMetrics(font()).horizontalAdvance(m_text), heightForWidth(width())};
}

QSize ElidedText::minimumSizeHint() const {
    return {0, QFontMetrics(font()).lineSpacing()};
}

void ElidedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(m_colour);
    painter.setFont(font());
    const int step = QFontMetrics(font()).lineSpacing();
    int y = 0;
    for (const QString& line : lines(width())) {
        // Each line gets a band one line spacing high and is centred vertically in it.
        painter.drawText(QRect(0, y, width(), step), int(m_alignment | Qt::AlignVCenter), line);
        y += step;
    }
}

QStringList ElidedText::lines(int width) const {
    QStringList out;
    if (m_text.isEmpty() || width <= 0) return out;
    const QFontMetrics metrics(font());
    QTextLayout layout(m_text, font());
    QTextOption option(m_alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (out.size() < m_maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // On the last allowed line, when text remains past it, the whole rest of the text with
        // whitespace collapsed is cut with an ellipsis at the width, rather than showing only that
        // line's own part.
        const bool last = out.size() == m_maxLines - 1;
        const QString rest = m_text.mid(line.textStart());
        if (last && line.textStart() + line.textLength() < m_text.size())
            out.append(metrics.elidedText(rest.simplified(), Qt::ElideRight, width));
        else
            out.append(m_text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return out;
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent), m_full(text) {
    setTextFormat(Qt::PlainText);
    setMinimumWidth(1);
    setToolTip(text);
    setAccessibleName(text);
}

QSize ElidedLabel::minimumSizeHint() const {
    return {1, QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    // The text's width rounded up, so a text that fits is never cut.
    const int text = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_full))) + 1;
    return {text + 2 * margin() + m.left() + m.right(), QLabel::sizeHint().height()};
}

void ElidedLabel::setFullText(const QString& text) {
    m_full = text;
    setToolTip(text);
    setAccessibleName(text);
    // Cut at the current width right away; resizeEvent and changeEvent cut it again later.
    setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
    updateGeometry();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
}
