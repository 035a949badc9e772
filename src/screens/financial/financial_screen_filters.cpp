// The financial page's filters column.
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/financial/financial_screen.h"
#include "screens/financial/financial_screen_p.h"
#include "widgets/common/icon_arrow_combo_box.h"
#include "widgets/common/labels.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

using namespace financial_screen_detail;

// Builds the filters column: a title, two drop-downs, Clear and Apply buttons, and a note. Each
// drop-down writes its choice straight into `_selectedPaymentMethod` or `_selectedSaleType` as the
// user picks. Nothing is reloaded until Apply calls `_reload`.
QWidget* FinancialScreen::_buildFiltersSidebar() {
    auto* sidebar = new QWidget(this);
    sidebar->setObjectName(QStringLiteral("filtersColumn"));
    sidebar->setAttribute(Qt::WA_StyledBackground);
    // Its drop-downs take the application's look of every drop-down.
    setVariant(sidebar, Variant::SideColumn);
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(20, 24, 20, 24);
    column->setSpacing(8);

    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(iconLabel(QStringLiteral("tune"), AppTheme::primary, 24, sidebar));
    title->addWidget(heading(QStringLiteral("Filtros"), sidebar), 1);
    column->addLayout(title);
    column->addSpacing(16);

    // Each call adds a caption and a combo box to the column. `selection` points at a member of
    // this screen, and the connected lambda keeps that member in step with the box.
    const auto dropDown = [this, sidebar, column](const char* name, const QString& label,
                                                  const QStringList& choices,
                                                  std::optional<QString>* selection) {
        column->addWidget(plainLabel(
            label,
            QStringLiteral("color: " QSS_TEXT_SECONDARY "; font-size: 14px; font-weight: 600;"),
            sidebar));
        auto* box = new IconArrowComboBox(32, sidebar);
        box->setObjectName(QString::fromLatin1(name));
        box->setAccessibleName(label);
        box->setFocusPolicy(Qt::StrongFocus);
        box->setPlaceholderText(QStringLiteral("Selecione..."));
        box->addItems(choices);
        // Adding items to an empty combo box selects the first one, so the index is set back to -1
        // to start on the placeholder with nothing chosen. This runs before the connection below,
        // so it never touches `selection`.
        box->setCurrentIndex(-1);
        box->setCursor(Qt::PointingHandCursor);
        // A chosen row stores its text, for example "Pix". An index of -1, from clearing, empties
        // the optional, so an unset filter is `std::nullopt` rather than a text.
        connect(box, &QComboBox::currentIndexChanged, this, [box, selection](int index) {
            if (index >= 0)
                *selection = box->itemText(index);
            else
                selection->reset();
        });
        column->addWidget(box);
        column->addSpacing(16);
        return box;
    };
    m_paymentMethod =
        dropDown("paymentMethodFilter", QStringLiteral("Método de Pagamento"),
                 {QStringLiteral("Dinheiro"), QStringLiteral("Débito"), QStringLiteral("Crédito"),
                  QStringLiteral("Pix"), QStringLiteral("Fiado")},
                 &_selectedPaymentMethod);
    m_saleType =
        dropDown("saleTypeFilter", QStringLiteral("Tipo de Venda"),
                 {QStringLiteral("Todas"), QStringLiteral("Fiado"), QStringLiteral("Não Fiado")},
                 &_selectedSaleType);

    auto* clear = new QPushButton(QStringLiteral("Limpar Filtros"), sidebar);
    clear->setObjectName(QStringLiteral("clearFiltersButton"));
    clear->setCursor(Qt::PointingHandCursor);
    clear->setMinimumHeight(44);
    clear->setStyleSheet(
        QStringLiteral("QPushButton { background: white; color: " QSS_PRIMARY_DARK
                       "; border: 1px solid " QSS_PRIMARY ";"
                       " border-radius: 8px; font-size: 14px; font-weight: 600; }"
                       "QPushButton:hover { background: " QSS_PRIMARY_CONTAINER "; }"
                       "QPushButton:focus { border: 2px solid " QSS_PRIMARY_DARK "; }"));
    // Clear only resets the boxes. Their index signals then empty both selections, and the data
    // stays as it was until Apply is pressed.
    connect(clear, &QPushButton::clicked, this, &FinancialScreen::_clearFilters);
    column->addWidget(clear);
    column->addSpacing(4);

    auto* apply = filledButton(QStringLiteral("Aplicar Filtros"), sidebar);
    apply->setObjectName(QStringLiteral("applyFiltersButton"));
    // Apply reloads the page, which reads the selections the drop-downs have stored.
    connect(apply, &QPushButton::clicked, this, &FinancialScreen::_reload);
    column->addWidget(apply);
    column->addSpacing(16);

    auto* note = new QFrame(sidebar);
    note->setObjectName(QStringLiteral("filtersNote"));
    setVariant(note, Variant::Box, Tone::Success);
    auto* noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(12, 10, 12, 10);
    noteRow->setSpacing(8);
    noteRow->addWidget(iconLabel(QStringLiteral("info_outline"), AppTheme::success, 20, note), 0,
                       Qt::AlignTop);
    auto* noteText = plainLabel(
        QStringLiteral("Os filtros serão aplicados aos dados do dashboard"),
        QStringLiteral("color: " QSS_SUCCESS_TEXT "; font-size: 12px; border: none;"), note);
    noteText->setWordWrap(true);
    noteRow->addWidget(noteText, 1);
    column->addWidget(note);
    column->addStretch(1);
    return sidebar;
}

// Setting -1 emits `currentIndexChanged` when the index actually changes, and the connected
// lambdas reset both selections. A box already at -1 emits nothing, but its selection is already
// empty.
void FinancialScreen::_clearFilters() {
    m_paymentMethod->setCurrentIndex(-1);
    m_saleType->setCurrentIndex(-1);
}
