/*
 * Builds a fixed-width scrolling column of filter controls: an optional clear-all button, a
 * low-stock card, and one option per category after "Todas". The column applies no filter itself;
 * clicks only emit clearAllRequested, lowStockToggled or categoryChosen, and the checked looks
 * follow only what setState was last given. Each change of state or of the category list leads to
 * a rebuild of every control from scratch, so a button's look is fixed when it is created.
 */
#include "screens/products/product_filter_column.h"
#include "widgets/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "providers/categories_provider.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/icon_tile.h"
#include "widgets/common/labels.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/when_shown.h"

namespace {

// Empties a layout depth-first: nested layouts are emptied before their item is deleted, and
// widgets go to deleteLater, which keeps each alive until control returns to the event loop, so a
// rebuild reached from one of their own click handlers does not free the sender mid-signal.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        if (QLayout* inner = item->layout()) clearLayout(inner);
        delete item;
    }
}

}  // namespace

ProductFilterColumn::ProductFilterColumn(CategoriesProvider* categories, QWidget* parent)
    : QScrollArea(parent), m_categories(categories), m_body(new QWidget) {
    setObjectName(QStringLiteral("productFilterColumn"));
    // With the width fixed at 240 pixels and the horizontal scroll bar off, long labels are elided
    // below rather than scrolled.
    setFixedWidth(240);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body->setObjectName(QStringLiteral("productFilterBody"));
    setVariant(m_body, Variant::Surface);
    setWidget(m_body);
    m_layout = new QVBoxLayout(m_body);
    m_layout->setContentsMargins(16, 16, 16, 16);
    m_layout->setSpacing(8);
    // Category changes lead to a rebuild as well, since the option list is read straight from the
    // provider.
    connect(m_categories, &ChangeNotifier::changed, this,
            [this] { redrawWhenShown(this, [this] { rebuild(); }); });
    rebuild();
}

void ProductFilterColumn::setState(std::optional<qint64> categoryId, bool lowStockOnly) {
    // Unchanged state returns before rebuilding, so repeated calls with the same filters do not
    // recreate every widget.
    if (categoryId == m_categoryId && lowStockOnly == m_lowStockOnly) return;
    m_categoryId = categoryId;
    m_lowStockOnly = lowStockOnly;
    rebuild();
}

// Builds one checkable option whose own layout holds an icon, the label and, when selected, a
// check mark, all transparent to the mouse so a click anywhere lands on the button.
QPushButton* ProductFilterColumn::option(const QString& objectName, const QString& icon,
                                         const QString& label, bool selected) {
    auto* button = new QPushButton(m_body);
    button->setObjectName(objectName);
    button->setCheckable(true);
    button->setChecked(selected);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(label);
    button->setMinimumHeight(40);
    button->setStyleSheet(
        selected
            ? QStringLiteral("QPushButton { background: " QSS_PRIMARY_CONTAINER
                             "; border: 1px solid " QSS_PRIMARY ";"
                             " border-radius: 8px; text-align: left; }"
                             "QPushButton:focus { border: 2px solid " QSS_PRIMARY "; }")
            : QStringLiteral("QPushButton { background: transparent; border: 1px solid transparent;"
                             " border-radius: 8px; text-align: left; }"
                             "QPushButton:hover { background: " QSS_SURFACE_MUTED "; }"
                             "QPushButton:focus { border: 2px solid " QSS_PRIMARY "; }"));
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    const QColor ink = selected ? AppTheme::primary : AppTheme::textMuted;
    QLabel* iconBox = iconLabel(icon, ink, 18, button);
    iconBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(iconBox);
    QLabel* text = plainLabel(
        QString(),
        QStringLiteral("color: %1; font-size: 14px; font-weight: %2; background: transparent;")
            .arg(selected ? QStringLiteral(QSS_PRIMARY) : QStringLiteral(QSS_TEXT_SUBTLE),
                 selected ? QStringLiteral("600") : QStringLiteral("400")),
        button);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    text->setMinimumWidth(0);
    // Text is elided to 150 pixels with a trailing ellipsis; the tooltip and accessible name keep
    // the full label.
    text->setText(text->fontMetrics().elidedText(label, Qt::ElideRight, 150));
    text->setToolTip(label);
    row->addWidget(text, 1);
    if (selected) {
        QLabel* mark = iconLabel(QStringLiteral("check_circle"), AppTheme::primary, 18, button);
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(mark);
    }
    return button;
}

void ProductFilterColumn::rebuild() {
    // Everything is removed first; the header and each control below are created anew from the
    // current state.
    clearLayout(m_layout);

    auto* header = new QHBoxLayout;
    header->addWidget(iconLabel(QStringLiteral("tune"), AppTheme::textSecondary, 20, m_body));
    header->addWidget(plainLabel(QStringLiteral("Filtros"), Variant::Title, m_body));
    header->addStretch(1);
    m_layout->addLayout(header);

    // The clear-all button appears only while some filter is active: a chosen category or the
    // low-stock flag.
    if (m_categoryId || m_lowStockOnly) {
        auto* clear =
            new QPushButton(AppIcons::icon(QStringLiteral("close"), AppTheme::dangerStrong, 18),
                            QStringLiteral("Limpar tudo"), m_body);
        clear->setObjectName(QStringLiteral("clearFiltersButton"));
        clear->setCursor(Qt::PointingHandCursor);
        clear->setMinimumHeight(36);
        clear->setStyleSheet(
            QStringLiteral("QPushButton { color: " QSS_DANGER_STRONG
                           "; background: white; border: 1px solid " QSS_DANGER_STRONG ";"
                           " border-radius: 8px; font-weight: 600; }"
                           "QPushButton:focus { border: 2px solid " QSS_DANGER_STRONG "; }"));
        connect(clear, &QPushButton::clicked, this, &ProductFilterColumn::clearAllRequested);
        m_layout->addWidget(clear);
    }
    m_layout->addSpacing(8);

    // The low-stock card.
    auto* card = new QPushButton(m_body);
    card->setObjectName(QStringLiteral("lowStockCard"));
    card->setCheckable(true);
    // The card's checked state, style, icon tile, title colour and end mark all follow
    // m_lowStockOnly as it was at this rebuild.
    card->setChecked(m_lowStockOnly);
    card->setCursor(Qt::PointingHandCursor);
    card->setAccessibleName(QStringLiteral("Estoque Baixo"));
    card->setMinimumHeight(64);
    card->setStyleSheet(
        m_lowStockOnly
            ? QStringLiteral("QPushButton { background: " QSS_WARNING_CONTAINER
                             "; border: 1px solid " QSS_WARNING ";"
                             " border-radius: 12px; }"
                             "QPushButton:focus { border: 2px solid " QSS_WARNING "; }")
            : QStringLiteral("QPushButton { background: " QSS_SURFACE_ALT
                             "; border: 1px solid " QSS_BORDER ";"
                             " border-radius: 12px; }"
                             "QPushButton:focus { border: 2px solid " QSS_PRIMARY "; }"));
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(12, 10, 12, 10);
    auto* iconBox =
        m_lowStockOnly
            ? new IconTile(QStringLiteral("warning"), Qt::white, 20, AppTheme::warning, 36, 8, card)
            : new IconTile(QStringLiteral("warning_amber"), AppTheme::textMuted, 20,
                           AppTheme::divider, 36, 8, card);
    iconBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    cardRow->addWidget(iconBox);
    auto* cardText = new QVBoxLayout;
    cardText->setSpacing(0);
    for (QLabel* label :
         {plainLabel(QStringLiteral("Estoque Baixo"),
                     QStringLiteral(
                         "font-size: 14px; font-weight: 700; color: %1; background: transparent;")
                         .arg(m_lowStockOnly ? QStringLiteral(QSS_ON_WARNING_CONTAINER)
                                             : QStringLiteral(QSS_TEXT_SECONDARY)),
                     card),
          plainLabel(QStringLiteral("Produtos críticos"),
                     QStringLiteral("font-size: 12px; color: " QSS_TEXT_MUTED
                                    "; background: transparent;"),
                     card)}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        cardText->addWidget(label);
    }
    cardRow->addLayout(cardText, 1);
    QLabel* mark = iconLabel(
        m_lowStockOnly ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"),
        m_lowStockOnly ? AppTheme::warning : AppTheme::outline, 20, card);
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    cardRow->addWidget(mark);
    // The card only reports the click; m_lowStockOnly changes only through setState.
    connect(card, &QPushButton::clicked, this, &ProductFilterColumn::lowStockToggled);
    m_layout->addWidget(card);
    m_layout->addSpacing(12);

    m_layout->addWidget(
        plainLabel(QStringLiteral("CATEGORIAS"),
                   QStringLiteral("font-size: 12px; font-weight: 700; color: " QSS_TEXT_HINT ";"
                                  " letter-spacing: 1px;"),
                   m_body));
    QPushButton* all = option(QStringLiteral("categoryOptionAll"), QStringLiteral("apps"),
                              QStringLiteral("Todas"), !m_categoryId);
    connect(all, &QPushButton::clicked, this, [this] { emit categoryChosen(std::nullopt); });
    m_layout->addWidget(all);

    const QList<Category>& categories = m_categories->categories();
    // An empty list adds a "Nenhuma categoria" hint under "Todas"; the loop below then adds
    // nothing.
    if (categories.isEmpty()) {
        auto* none = new QHBoxLayout;
        none->addWidget(iconLabel(QStringLiteral("category"), AppTheme::outline, 18, m_body));
        QLabel* text =
            plainLabel(QStringLiteral("Nenhuma categoria"),
                       QStringLiteral("color: " QSS_TEXT_HINT "; font-size: 13px;"), m_body);
        text->setObjectName(QStringLiteral("noCategories"));
        none->addWidget(text, 1);
        m_layout->addLayout(none);
    }
    for (const Category& category : categories) {
        // A category without an id is treated as id 0 for its object name, its selection test and
        // the value it emits, so it shows as selected whenever the state holds 0.
        const qint64 id = category.id.value_or(0);
        QPushButton* button = option(QStringLiteral("categoryOption_%1").arg(id),
                                     QStringLiteral("label"), category.name, m_categoryId == id);
        // The id is captured by value, so each button emits its own category even after the loop
        // moves on.
        connect(button, &QPushButton::clicked, this, [this, id] { emit categoryChosen(id); });
        m_layout->addWidget(button);
    }
    // The final stretch keeps the controls packed at the top when the column is taller than its
    // content.
    m_layout->addStretch(1);
}
