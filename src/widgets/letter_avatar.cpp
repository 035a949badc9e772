/*
 * Paints an avatar as a filled disc with one bold, centred letter; each setter stores its value
 * and calls update(), so the change shows on the next paint, and initialOf derives the letter from
 * a name.
 */
#include "widgets/letter_avatar.h"

#include <QPainter>

LetterAvatar::LetterAvatar(const QString& letter, const QColor& colour, int diameter,
                           QWidget* parent)
    : QWidget(parent), m_letter(letter), m_colour(colour) {
    setFixedSize(diameter, diameter);
    setAccessibleName(letter);
}

void LetterAvatar::setLetter(const QString& letter) {
    m_letter = letter;
    setAccessibleName(letter);
    update();
}

void LetterAvatar::setColour(const QColor& colour) {
    m_colour = colour;
    update();
}

void LetterAvatar::setTextColour(const QColor& colour) {
    m_textColour = colour;
    update();
}

QString LetterAvatar::initialOf(const QString& name, const QString& fallback) {
    if (name.isEmpty()) return fallback;
    // A letter outside the basic plane is two UTF-16 units; keep it whole.
    const int length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(length).toUpper();
}

void LetterAvatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_colour);
    p.drawEllipse(rect());
    QFont f = font();
    // The letter's pixel size is two fifths of the height, at least 10: a 40 px avatar gets 16 px,
    // and a 20 px one gets 10 instead of 8.
    f.setPixelSize(std::max(10, height() * 2 / 5));
    f.setBold(true);
    p.setFont(f);
    p.setPen(m_textColour);
    p.drawText(rect(), Qt::AlignCenter, m_letter);
}
