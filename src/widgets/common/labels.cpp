#include "widgets/common/labels.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>

#include <algorithm>

#include "widgets/common/app_icons.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

namespace {

// Where lines wrap, "R$" stays on the line of its figure: the label draws and
// measures the text with no-break spaces, while text() stays as written for
// whoever reads, compares or copies it.
class AmountKeepingLabel final : public QLabel {
public:
    AmountKeepingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setTextFormat(Qt::PlainText);
    }

    QSize sizeHint() const override {
        QSize hint = QLabel::sizeHint();
        if (rewrapped()) hint.setHeight(std::max(hint.height(), heightForWidth(hint.width())));
        return hint;
    }

    QSize minimumSizeHint() const override {
        QSize least = QLabel::minimumSizeHint();
        if (rewrapped()) least = least.expandedTo(shownSize(0));
        return least;
    }

    int heightForWidth(int width) const override {
        const int plain = QLabel::heightForWidth(width);
        return rewrapped() ? std::max(plain, shownSize(width).height()) : plain;
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!rewrapped()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        drawFrame(&painter);
        const int m = margin();
        const QRect area = contentsRect().adjusted(m, m, -m, -m);
        const int flags =
            QStyle::visualAlignment(layoutDirection(), alignment()) | Qt::TextWordWrap;
        style()->drawItemText(&painter, area, flags, palette(), isEnabled(), shown(),
                              foregroundRole());
    }

private:
    QString shown() const { return unbrokenAmounts(text()); }
    // Cheap enough for every layout pass: most texts hold no amount.
    bool holdsAmount() const { return text().contains(QLatin1String("R$ ")); }

    // Only a wrapping plain text that no text control draws, and that holds an
    // amount, needs the label's own drawing.
    bool rewrapped() const {
        return wordWrap() && textFormat() == Qt::PlainText &&
               !(textInteractionFlags() &
                 (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable)) &&
               holdsAmount() && shown() != text();
    }

    // The room the shown text takes in lines of at most `width` pixels, the
    // label's frame, padding and margin included.
    QSize shownSize(int width) const {
        const QSize extra = size() - contentsRect().size() + QSize(2 * margin(), 2 * margin());
        const int inner = std::max(0, width - extra.width());
        const QRect box = fontMetrics().boundingRect(0, 0, inner, 100000,
                                                     int(alignment()) | Qt::TextWordWrap, shown());
        return box.size() + extra;
    }
};

}  // namespace

QLabel* textLabel(const QString& text, QWidget* parent) {
    return new AmountKeepingLabel(text, parent);
}

QLabel* plainLabel(const QString& text, const QString& style, QWidget* parent) {
    QLabel* label = textLabel(text, parent);
    label->setStyleSheet(style);
    return label;
}

QLabel* plainLabel(const QString& text, Variant variant, QWidget* parent) {
    QLabel* label = textLabel(text, parent);
    setVariant(label, variant);
    return label;
}

QLabel* iconLabel(const QString& icon, const QColor& colour, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setPixmap(AppIcons::pixmap(icon, colour, size, parent->devicePixelRatioF()));
    return label;
}

QFrame* divider(QWidget* parent, const QColor& colour) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    if (colour == AppTheme::border)
        setVariant(line, Variant::BorderLine);
    else if (colour == AppTheme::divider)
        setVariant(line, Variant::DividerLine);
    else
        line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(colour.name()));
    return line;
}

QString unbrokenAmounts(const QString& text) {
    static const QRegularExpression amount(QStringLiteral("R\\$ (?=[-\\d])"));
    QString shown = text;
    return shown.replace(amount, QStringLiteral("R$\u00A0"));
}
