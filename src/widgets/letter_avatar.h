#pragma once

#include <QColor>
#include <QWidget>

// A filled circle with one letter in its middle: the picture of a user who
// has no photo.
class LetterAvatar : public QWidget {
    Q_OBJECT
public:
    LetterAvatar(const QString& letter, const QColor& colour, int diameter,
                 QWidget* parent = nullptr);

    QString letter() const { return m_letter; }
    void setLetter(const QString& letter);
    QColor colour() const { return m_colour; }
    void setColour(const QColor& colour);
    void setTextColour(const QColor& colour);

    // The first character of `name` in upper case, or `fallback` when the
    // name is empty.
    static QString initialOf(const QString& name, const QString& fallback = QStringLiteral("?"));

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_letter;
    QColor m_colour;
    QColor m_textColour = Qt::white;
};
