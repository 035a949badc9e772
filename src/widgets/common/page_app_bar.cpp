/*
 * Builds the bar that heads a page opened over the main window: a 56-px row that holds a back icon
 * button, a title that stretches, and any actions after the title in the order they are added. Two
 * helpers build on it. buildFormPageBar makes a bar with a save text button, named from one
 * prefix. layOutFormPage stacks that bar over a body that switches between the form and a loading
 * indicator.
 */
#include "widgets/common/page_app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "widgets/common/app_icons.h"
#include "widgets/common/labels.h"
#include "widgets/common/loading_widget.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

namespace {

// Shared by the back button and every icon action, so all of them get the same white 24-px icon in
// a 40×40 button. The accessible name repeats the tooltip, which gives a button that shows only an
// icon a spoken name. TabFocus lets the keyboard reach the button but stops a click from taking
// focus away from a field.
QToolButton* iconButton(QWidget* bar, const QString& name, const QString& icon,
                        const QString& tip) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(AppIcons::icon(icon, Qt::white, 24));
    b->setIconSize(QSize(24, 24));
    b->setFixedSize(40, 40);
    setVariant(b, Variant::OnPrimaryIconButton);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

}  // namespace

// The back button goes in first and the title gets stretch 1, so everything addIconAction or
// addTextAction appends later lands at the right end of the bar. Calling setTitle with empty text
// applies the title style before any caller sets a title.
PageAppBar::PageAppBar(const QString& name, const QString& backName, QWidget* parent)
    : QWidget(parent), m_row(new QHBoxLayout(this)) {
    setObjectName(name);
    // Without this attribute a plain QWidget subclass does not paint the background that its style
    // variant gives it.
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(56);
    setVariant(this, Variant::AppBar);
    m_row->setContentsMargins(8, 0, 8, 0);
    m_row->setSpacing(8);
    m_back = iconButton(this, backName, QStringLiteral("arrow_back"), QStringLiteral("Voltar"));
    m_row->addWidget(m_back);
    m_title = plainLabel(QString(), QString(), this);
    m_row->addWidget(m_title, 1);
    setTitle(QString());
}

// The style sheet is rebuilt on every call, so a new weight replaces the old one; for example,
// weight 600 yields "font-weight: 600;". An empty name keeps the label's current object name.
QLabel* PageAppBar::setTitle(const QString& text, const QString& name, int weight) {
    m_title->setText(text);
    if (!name.isEmpty()) m_title->setObjectName(name);
    m_title->setStyleSheet(
        QStringLiteral("color: white; font-size: 20px; font-weight: %1;").arg(weight));
    return m_title;
}

QToolButton* PageAppBar::addIconAction(const QString& name, const QString& icon,
                                       const QString& tip) {
    QToolButton* b = iconButton(this, name, icon, tip);
    m_row->addWidget(b);
    return b;
}

QPushButton* PageAppBar::addTextAction(const QString& name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    setVariant(b, Variant::OnPrimaryTextButton);
    m_row->addWidget(b);
    return b;
}

// For example, prefix "product" names the parts productAppBar, productBackButton, productTitle and
// productSaveAction. The bar gets `page` as its parent but is not placed in any layout;
// layOutFormPage does that.
FormPageBar buildFormPageBar(const QString& prefix, const QString& title, const QString& saveText,
                             QWidget* page) {
    auto* bar = new PageAppBar(prefix + QStringLiteral("AppBar"),
                               prefix + QStringLiteral("BackButton"), page);
    bar->setTitle(title, prefix + QStringLiteral("Title"));
    return {bar, bar->addTextAction(prefix + QStringLiteral("SaveAction"), saveText)};
}

// The body's index 0 is `form` and index 1 is the LoadingWidget; callers switch between them with
// setCurrentIndex. autoFillBackground is what makes the palette's Window colour paint the page.
// The body gets stretch 1, so it fills all the height below the bar.
QStackedWidget* layOutFormPage(QWidget* page, QWidget* bar, QWidget* form,
                               const QString& bodyName) {
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, AppTheme::surfaceMuted);
    page->setPalette(pal);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    auto* body = new QStackedWidget(page);
    body->setObjectName(bodyName);
    body->addWidget(form);
    body->addWidget(new LoadingWidget(body));
    layout->addWidget(body, 1);
    return body;
}
