/*
 * Builds the main window's header bar: logo and name, a drag area that holds either a title or a
 * row of section tabs, a row of action buttons, and the window buttons. setTitle, setTabs and
 * setSelectedTabIndex all end in rebuildTabs, which throws away every tab widget and fills the
 * drag area's layout anew. setTabs and setSelectedTabIndex skip that when what they compare has
 * not changed. Replaced titles, actions and tabs go through discard, not an immediate delete.
 * HeaderActionButton is a round 40 px icon button that can show a spinner in place of its icon.
 */
#include "widgets/common/windows_custom_header.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <algorithm>

#include "widgets/common/app_icons.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/edge_shadow.h"
#include "widgets/common/window_chrome.h"
#include "widgets/theme/app_theme.h"

namespace {

// Replaced parts may be replaced from inside their own click handler: take
// them out of the bar now (so they are neither drawn nor found), free them later.
void discard(QWidget* widget) {
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

QPixmap logoPixmap(qreal dpr) {
    QPixmap picture =
        AppIcons::svgPixmap(QStringLiteral(":/images/logo.svg"), QSize(32, 32), QColor(), dpr);
    // The output is 32 by 32 logical pixels at the given ratio: at 1.5 that is 48 by 48 device
    // pixels.
    QPixmap out(QSize(32, 32) * dpr);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // Rounds the corners by 6 px, for the picture and for the fallback box alike.
    clip.addRoundedRect(QRectF(0, 0, 32, 32), 6, 6);
    if (!picture.isNull()) {
        p.setClipPath(clip);
        p.drawPixmap(QRect(0, 0, 32, 32), picture);
        return out;
    }
    // The picture is missing: a translucent box with a white shop icon.
    p.fillPath(clip, AppTheme::whiteAt(0.2));
    const QPixmap shop = AppIcons::svgPixmap(QStringLiteral(":/images/store_fallback.svg"),
                                             QSize(18, 18), Qt::white, dpr);
    // The 18 px icon sits centred: (32 - 18) / 2 = 7 on each side.
    p.drawPixmap(QRect(7, 7, 18, 18), shop);
    return out;
}

}  // namespace

namespace {

// One section tab: white label, lighter when hovered, with a white bar
// under it when selected.
class NavigationTab : public HoverButton {
public:
    NavigationTab(const QString& label, bool isSelected, QWidget* parent)
        : HoverButton(parent), m_label(label), m_isSelected(isSelected) {
        setObjectName(QStringLiteral("navigationTab"));
        // Exposed as a property as well, for style sheets that select on it.
        setProperty("selected", isSelected);
        setAccessibleName(label);
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // Never wider than the label wants; narrower when the bar is short.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Expanding);
    }

    bool isSelected() const { return m_isSelected; }

    QSize sizeHint() const override {
        // Full label plus 24 px on each side: a label 60 px wide asks for 108.
        return {labelWidth() + 2 * kPadding, WindowsCustomHeader::kHeight};
    }
    // A short bar takes from every tab alike, so the paddings narrow first
    // (all tabs start with the same); only past the least padding do the labels
    // lose their ends.
    QSize minimumSizeHint() const override {
        const QFontMetrics metrics(labelFont());
        const int elided = metrics.horizontalAdvance(m_label.left(3) + QChar(0x2026));
        // The smaller of the whole label and its first three characters with an ellipsis, plus 8
        // px a side. A label 40 px wide whose shortened form is 30 px gives 30 + 16 = 46.
        return {std::min(labelWidth(), elided) + 2 * kMinPadding, WindowsCustomHeader::kHeight};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (m_isSelected)
            p.fillRect(rect(), AppTheme::whiteAt(0.10));
        else if (isHovered())
            p.fillRect(rect(), AppTheme::whiteAt(0.05));
        if (m_isSelected) p.fillRect(QRect(0, height() - 2, width(), 2), Qt::white);
        const QFont font = labelFont();
        p.setFont(font);
        p.setPen(Qt::white);
        // Half the spare width, kept between 8 and 24. At width 100 with an 80 px label that is
        // 10. At width 160 it is capped to 24, and at width 50 it is raised to 8.
        const int padding = std::clamp((width() - labelWidth()) / 2, kMinPadding, kPadding);
        // The 2 px off the bottom keep the text clear of the selection underline.
        const QRect textRect = rect().adjusted(padding, 0, -padding, -2);
        const QString text =
            labelWidth() <= textRect.width()
                ? m_label
                : QFontMetrics(font).elidedText(m_label, Qt::ElideRight, textRect.width());
        p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, text);
        if (desktop_manners::showsFocus(this))
            desktop_manners::paintFocusRing(p, QRectF(rect()).adjusted(2, 6, -2, -6), 6, Qt::white);
    }

private:
    static constexpr int kPadding = 24;
    static constexpr int kMinPadding = 8;

    int labelWidth() const { return QFontMetrics(labelFont()).horizontalAdvance(m_label); }
    QFont labelFont() const {
        QFont f = font();
        f.setPixelSize(13);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
        // The weight depends on selection, so a tab's measured width changes when it becomes
        // selected.
        f.setWeight(m_isSelected ? QFont::Medium : QFont::Normal);
        return f;
    }
    QString m_label;
    bool m_isSelected;
};

}  // namespace

WindowsCustomHeader::WindowsCustomHeader(QWidget* parent)
    : QWidget(parent), m_moveWindow(nullptr), m_dragLayout(nullptr), m_actionsLayout(nullptr) {
    setObjectName(QStringLiteral("windowsCustomHeader"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The edge shadow is added only when the header has a parent.
    if (parent) new EdgeShadow(this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Logo group.
    row->addSpacing(16);
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("headerLogo"));
    logo->setFixedSize(32, 32);
    logo->setPixmap(logoPixmap(devicePixelRatioF()));
    row->addWidget(logo, 0, Qt::AlignVCenter);
    row->addSpacing(12);
    auto* name = new QLabel(QStringLiteral("Quorvel"), this);
    name->setObjectName(QStringLiteral("headerProductName"));
    name->setTextFormat(Qt::PlainText);
    QFont nameFont = name->font();
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    name->setFont(nameFont);
    name->setStyleSheet(QStringLiteral("color: white; font-size: 14px; font-weight: 500;"));
    row->addWidget(name, 0, Qt::AlignVCenter);
    row->addSpacing(16);
    // Together 24 px between the name and the drag area.
    row->addSpacing(8);

    m_moveWindow = new MoveWindow(this);
    m_dragLayout = new QHBoxLayout(m_moveWindow);
    m_dragLayout->setContentsMargins(0, 0, 0, 0);
    m_dragLayout->setSpacing(0);
    // Only a stretch at first, so until titles or tabs come the drag area is empty space to drag
    // the window by.
    m_dragLayout->addStretch(1);
    row->addWidget(m_moveWindow, 1);

    m_actionsLayout = new QHBoxLayout;
    m_actionsLayout->setContentsMargins(0, 0, 0, 0);
    m_actionsLayout->setSpacing(0);
    row->addLayout(m_actionsLayout);
    row->addSpacing(8);

    row->addWidget(new WindowButtons(this));
}

WindowsCustomHeader::~WindowsCustomHeader() = default;

QSize WindowsCustomHeader::sizeHint() const {
    // Asks for all the width and accepts none, so the header fits any window width.
    return {QWIDGETSIZE_MAX, kHeight};
}

QSize WindowsCustomHeader::minimumSizeHint() const {
    return {0, kHeight};
}

void WindowsCustomHeader::setTitle(QWidget* title) {
    // Setting the same widget again does nothing; otherwise the old title is discarded and
    // rebuildTabs places the new one.
    if (m_title == title) return;
    if (m_title) discard(m_title);
    m_title = title;
    rebuildTabs();
}

void WindowsCustomHeader::setTitleText(const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("headerTitle"));
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: white; font-size: 16px; font-weight: 500;"));
    setTitle(label);
}

void WindowsCustomHeader::setActions(const QList<QWidget*>& actions) {
    // Old actions missing from the new list are discarded; those still in it are kept and added
    // again below.
    for (const auto& old : std::as_const(m_actions))
        if (old && !actions.contains(old)) discard(old);
    m_actions.clear();
    while (QLayoutItem* item = m_actionsLayout->takeAt(0)) delete item;
    for (QWidget* action : actions) {
        action->setParent(this);
        // 4 px on each side, so neighbouring actions end up 8 px apart.
        m_actionsLayout->addSpacing(4);
        m_actionsLayout->addWidget(action, 0, Qt::AlignVCenter);
        m_actionsLayout->addSpacing(4);
        action->show();
        m_actions.append(action);
    }
}

void WindowsCustomHeader::setTabs(const QList<NavigationTabItem>& tabs) {
    // The main window gives its tabs again at every change of section or
    // inner tab; drawing the same strip anew each time cost a good part of
    // a frame while signing in. A tab's icon goes with its id.
    const auto same = [](const NavigationTabItem& a, const NavigationTabItem& b) {
        return a.id == b.id && a.label == b.label;
    };
    // Only ids and labels are compared, and only once tabs are built. Because an empty list never
    // builds tab widgets, calling setTabs with no tabs rebuilds every time.
    if (!m_tabWidgets.isEmpty() &&
        std::equal(tabs.begin(), tabs.end(), m_tabs.begin(), m_tabs.end(), same))
        return;
    m_tabs = tabs;
    rebuildTabs();
}

void WindowsCustomHeader::setSelectedTabIndex(std::optional<int> index) {
    // The same guard as in setTabs: an unchanged index skips the rebuild only once tabs exist.
    if (index == m_selected && !m_tabWidgets.isEmpty()) return;
    m_selected = index;
    rebuildTabs();
}

void WindowsCustomHeader::rebuildTabs() {
    // Every rebuild starts from nothing: all tab widgets are discarded and all layout items
    // deleted.
    for (QWidget* tab : std::as_const(m_tabWidgets)) discard(tab);
    m_tabWidgets.clear();
    while (QLayoutItem* item = m_dragLayout->takeAt(0)) delete item;

    if (m_tabs.isEmpty()) {
        if (m_title) {
            m_title->setParent(m_moveWindow);
            // The title lets the mouse through, so a drag that starts on it moves the window.
            m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_dragLayout->addSpacing(12);
            m_dragLayout->addWidget(m_title, 0, Qt::AlignVCenter | Qt::AlignLeft);
            m_dragLayout->addSpacing(12);
            m_title->show();
        }
    } else {
        if (m_title) m_title->hide();
        for (int i = 0; i < m_tabs.size(); ++i) {
            // Comparing the optional with i selects no tab when the index is empty.
            auto* tab = new NavigationTab(m_tabs[i].label, m_selected == i, m_moveWindow);
            connect(tab, &QAbstractButton::clicked, this, [this, i] { emit tabSelected(i); });
            // Watched so that a drag starting on a tab moves the window and a double click on it
            // maximises instead of reaching the tab.
            m_moveWindow->watch(tab);
            m_dragLayout->addWidget(tab);
            tab->show();
            m_tabWidgets.append(tab);
        }
    }
    // The trailing stretch keeps the title or tabs against the left end of the drag area.
    m_dragLayout->addStretch(1);
}

void WindowsCustomHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), AppTheme::titleBarBackground);
}

HeaderActionButton::HeaderActionButton(const QString& icon, const QString& tooltip, QWidget* parent)
    : HoverButton(parent), m_spinner(new CircularProgressIndicator(20, 2, Qt::white, this)) {
    setObjectName(QStringLiteral("headerActionButton"));
    setFixedSize(40, 40);
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    m_icon = AppIcons::pixmap(icon, Qt::white, 22, devicePixelRatioF());
    // (40 - 20) / 2 = 10 puts the 20 px spinner in the middle of the button.
    m_spinner->move(10, 10);
    m_spinner->hide();
}

void HeaderActionButton::setBusy(bool busy) {
    m_busy = busy;
    m_spinner->setVisible(busy);
    // Disabled while busy, so the action cannot be clicked again until setBusy(false).
    setEnabled(!busy);
    update();
}

void HeaderActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isHovered() && isEnabled()) {
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::whiteAt(isDown() ? 0.2 : 0.1));
        p.drawEllipse(rect());
    }
    if (desktop_manners::showsFocus(this))
        desktop_manners::paintFocusRing(p, QRectF(rect()), height() / 2.0, Qt::white);
    // While busy only the spinner shows; the icon is not drawn.
    if (m_busy) return;
    if (!isEnabled()) p.setOpacity(0.38);
    // The 22 px icon is centred: (40 - 22) / 2 = 9, and a disabled button draws it at 38 %
    // opacity.
    p.drawPixmap(QRect((width() - 22) / 2, (height() - 22) / 2, 22, 22), m_icon);
}
