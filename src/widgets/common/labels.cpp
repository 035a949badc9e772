#include "widgets/common/labels.h"

#include <QFrame>
#include <QLabel>
#include <QRegularExpression>

#include "widgets/common/app_icons.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

QLabel* plainLabel(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

QLabel* plainLabel(const QString& text, Variant variant, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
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
