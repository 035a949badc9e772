#include "screens/products/product_filter_column.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "providers/categories_provider.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/labels.h"

namespace {

const QColor kGreen(0x00, 0xC8, 0x53);
const QColor kOrange(0xFF, 0x98, 0x00);
const QColor kGrey(0x75, 0x75, 0x75);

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
    setFixedWidth(240);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body->setObjectName(QStringLiteral("productFilterBody"));
    m_body->setStyleSheet(QStringLiteral("#productFilterBody { background: white; }"));
    setWidget(m_body);
    m_layout = new QVBoxLayout(m_body);
    m_layout->setContentsMargins(16, 16, 16, 16);
    m_layout->setSpacing(8);
    connect(m_categories, &ChangeNotifier::changed, this, &ProductFilterColumn::rebuild);
    rebuild();
}

void ProductFilterColumn::setState(std::optional<qint64> categoryId, bool lowStockOnly) {
    if (categoryId == m_categoryId && lowStockOnly == m_lowStockOnly) return;
    m_categoryId = categoryId;
    m_lowStockOnly = lowStockOnly;
    rebuild();
}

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
        selected ? QStringLiteral("QPushButton { background: #E8F5E9; border: 1px solid #00C853;"
                                  " border-radius: 8px; text-align: left; }"
                                  "QPushButton:focus { border: 2px solid #00C853; }")
                 : QStringLiteral("QPushButton { background: transparent; border: 1px solid transparent;"
                                  " border-radius: 8px; text-align: left; }"
                                  "QPushButton:hover { background: #F5F5F5; }"
                                  "QPushButton:focus { border: 2px solid #00C853; }"));
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    const QColor ink = selected ? kGreen : kGrey;
    QLabel* iconBox = iconLabel(icon, ink, 18, button);
    iconBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(iconBox);
    QLabel* text = plainLabel(QString(),
                              QStringLiteral("color: %1; font-size: 14px; font-weight: %2; background: transparent;")
                                  .arg(selected ? QStringLiteral("#00C853") : QStringLiteral("#616161"),
                                       selected ? QStringLiteral("600") : QStringLiteral("400")),
                              button);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    text->setMinimumWidth(0);
    text->setText(text->fontMetrics().elidedText(label, Qt::ElideRight, 150));
    text->setToolTip(label);
    row->addWidget(text, 1);
    if (selected) {
        QLabel* mark = iconLabel(QStringLiteral("check_circle"), kGreen, 18, button);
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(mark);
    }
    return button;
}

void ProductFilterColumn::rebuild() {
    clearLayout(m_layout);

    auto* header = new QHBoxLayout;
    header->addWidget(iconLabel(QStringLiteral("tune"), QColor(0x42, 0x42, 0x42), 20, m_body));
    header->addWidget(plainLabel(QStringLiteral("Filtros"),
                                 QStringLiteral("font-size: 18px; font-weight: 700; color: #212121;"),
                                 m_body));
    header->addStretch(1);
    m_layout->addLayout(header);

    if (m_categoryId || m_lowStockOnly) {
        auto* clear = new QPushButton(AppIcons::icon(QStringLiteral("close"), QColor(0xE5, 0x39, 0x35), 18),
                                      QStringLiteral("Limpar tudo"), m_body);
        clear->setObjectName(QStringLiteral("clearFiltersButton"));
        clear->setCursor(Qt::PointingHandCursor);
        clear->setMinimumHeight(36);
        clear->setStyleSheet(QStringLiteral(
            "QPushButton { color: #E53935; background: white; border: 1px solid #E53935;"
            " border-radius: 8px; font-weight: 600; }"
            "QPushButton:focus { border: 2px solid #E53935; }"));
        connect(clear, &QPushButton::clicked, this, &ProductFilterColumn::clearAllRequested);
        m_layout->addWidget(clear);
    }
    m_layout->addSpacing(8);

    // The low-stock card.
    auto* card = new QPushButton(m_body);
    card->setObjectName(QStringLiteral("lowStockCard"));
    card->setCheckable(true);
    card->setChecked(m_lowStockOnly);
    card->setCursor(Qt::PointingHandCursor);
    card->setAccessibleName(QStringLiteral("Estoque Baixo"));
    card->setMinimumHeight(64);
    card->setStyleSheet(
        m_lowStockOnly ? QStringLiteral("QPushButton { background: #FFF3E0; border: 1px solid #FF9800;"
                                        " border-radius: 12px; }"
                                        "QPushButton:focus { border: 2px solid #FF9800; }")
                       : QStringLiteral("QPushButton { background: #FAFAFA; border: 1px solid #E0E0E0;"
                                        " border-radius: 12px; }"
                                        "QPushButton:focus { border: 2px solid #00C853; }"));
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(12, 10, 12, 10);
    QLabel* iconBox = iconLabel(QStringLiteral("warning"), m_lowStockOnly ? Qt::white : kGrey, 20, card);
    iconBox->setFixedSize(36, 36);
    iconBox->setAlignment(Qt::AlignCenter);
    iconBox->setStyleSheet(m_lowStockOnly ? QStringLiteral("background: #FF9800; border-radius: 8px;")
                                          : QStringLiteral("background: #EEEEEE; border-radius: 8px;"));
    if (!m_lowStockOnly)
        iconBox->setPixmap(AppIcons::pixmap(QStringLiteral("warning_amber"), kGrey, 20, devicePixelRatioF()));
    iconBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    cardRow->addWidget(iconBox);
    auto* cardText = new QVBoxLayout;
    cardText->setSpacing(0);
    for (QLabel* label :
         {plainLabel(QStringLiteral("Estoque Baixo"),
                     QStringLiteral("font-size: 14px; font-weight: 700; color: %1; background: transparent;")
                         .arg(m_lowStockOnly ? QStringLiteral("#E65100") : QStringLiteral("#424242")),
                     card),
          plainLabel(QStringLiteral("Produtos críticos"),
                     QStringLiteral("font-size: 12px; color: #757575; background: transparent;"), card)}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        cardText->addWidget(label);
    }
    cardRow->addLayout(cardText, 1);
    QLabel* mark = iconLabel(m_lowStockOnly ? QStringLiteral("check_circle")
                                            : QStringLiteral("radio_button_unchecked"),
                             m_lowStockOnly ? kOrange : QColor(0xBD, 0xBD, 0xBD), 20, card);
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    cardRow->addWidget(mark);
    connect(card, &QPushButton::clicked, this, &ProductFilterColumn::lowStockToggled);
    m_layout->addWidget(card);
    m_layout->addSpacing(12);

    m_layout->addWidget(plainLabel(QStringLiteral("CATEGORIAS"),
                                   QStringLiteral("font-size: 12px; font-weight: 700; color: #9E9E9E;"
                                                  " letter-spacing: 1px;"),
                                   m_body));
    QPushButton* all = option(QStringLiteral("categoryOptionAll"), QStringLiteral("apps"),
                              QStringLiteral("Todas"), !m_categoryId);
    connect(all, &QPushButton::clicked, this, [this] { emit categoryChosen(std::nullopt); });
    m_layout->addWidget(all);

    const QList<Category>& categories = m_categories->categories();
    if (categories.isEmpty()) {
        auto* none = new QHBoxLayout;
        none->addWidget(iconLabel(QStringLiteral("category"), QColor(0xBD, 0xBD, 0xBD), 18, m_body));
        QLabel* text = plainLabel(QStringLiteral("Nenhuma categoria"),
                                  QStringLiteral("color: #9E9E9E; font-size: 13px;"), m_body);
        text->setObjectName(QStringLiteral("noCategories"));
        none->addWidget(text, 1);
        m_layout->addLayout(none);
    }
    for (const Category& category : categories) {
        const qint64 id = category.id.value_or(0);
        QPushButton* button =
            option(QStringLiteral("categoryOption_%1").arg(id), QStringLiteral("label"),
                   category.name, m_categoryId == id);
        connect(button, &QPushButton::clicked, this, [this, id] { emit categoryChosen(id); });
        m_layout->addWidget(button);
    }
    m_layout->addStretch(1);
}
