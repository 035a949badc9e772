/*
 * Shows the stock movement history: a strip of three totals (entries, exits, adjustments) above a
 * stacked area with a loading, error, empty or list page. Every change signalled by
 * StockMovementsProvider runs _redraw. It fills the totals, picks the page from the loading flag,
 * the error and the row count, and tells the delegate whether to keep room for a busy row under
 * the last card. Cards are painted by MovementCardDelegate over the provider's list model, with no
 * widget per row. Scrolling near the bottom asks for the next page, and _placeBusyRow moves a
 * spinner widget into the room the delegate leaves free.
 */
#include "screens/products/stock_movements_screen.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "providers/provider_registry.h"
#include "providers/stock_movement_list_model.h"
#include "providers/stock_movements_provider.h"
#include "utils/outcome.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/common/kept_rows_notice.h"
#include "widgets/common/labels.h"
#include "widgets/common/list_state_page.h"
#include "widgets/common/loading_widget.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

namespace {

// Log tag passed to startDetached for every load started here.
const char* kTag = "[STOCK_MOVEMENTS_SCREEN]";

// Card geometry in pixels. sizeHint and paint add up the same parts in the same order, so a change
// here changes both the row height and the drawing.
constexpr int kCardMarginX = 16;
constexpr int kCardMarginY = 6;
constexpr int kPadding = 16;
constexpr int kTopRow = 44;
constexpr int kGap = 12;
constexpr int kColumns = 48;
constexpr int kReasonBox = 36;
constexpr int kBottomRow = 18;
// The busy row after the last card while further pages exist.
constexpr int kBusyRow = 48;

// Copies the base font and sets its pixel size, weight and italic, so painted text keeps the
// view's font family.
QFont fontOf(const QFont& base, int pixelSize, int weight = QFont::Normal, bool italic = false) {
    QFont f = base;
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    f.setItalic(italic);
    return f;
}

}  // namespace

// One movement card, painted: no widget per row however long the history is.
class MovementCardDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The row under whose card the busy row is kept free; -1 for none.
    void setBusyRowAfter(const QModelIndex& index) {
        // An invalid index clears the busy row (-1), and setting the same row again does nothing.
        // Otherwise sizeHintChanged is emitted for the row that loses the extra height and for the
        // row that gains it, so the view lays out both again.
        const int row = index.isValid() ? index.row() : -1;
        if (row == m_busyRowAfter) return;
        const QAbstractItemModel* model = index.model();
        const int old = m_busyRowAfter;
        m_busyRowAfter = row;
        // The old row is checked against rowCount because the model may have shrunk since that row
        // was set.
        if (model && old >= 0 && old < model->rowCount())
            emit sizeHintChanged(model->index(old, 0));
        if (index.isValid()) emit sizeHintChanged(index);
    }
    int busyRowAfter() const { return m_busyRowAfter; }

    // The height adds the margins, the padding, the top row, the two gaps around the 1 px divider,
    // the value columns, a gap and the bottom row: 12 + 32 + 44 + 24 + 1 + 48 + 12 + 18 = 191 px.
    // A reason adds 36 + 12, giving 239, and the busy row adds another 48. The width follows the
    // view.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        int height =
            2 * kCardMarginY + 2 * kPadding + kTopRow + 2 * kGap + 1 + kColumns + kGap + kBottomRow;
        if (!index.data(StockMovementListModel::ReasonRole).isNull()) height += kReasonBox + kGap;
        if (index.row() == m_busyRowAfter) height += kBusyRow;
        return QSize(option.rect.width(), height);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        using M = StockMovementListModel;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const qreal dpr = p->device()->devicePixelRatioF();
        const bool increase = index.data(M::IsIncreaseRole).toBool();
        const QColor colour = increase ? AppTheme::successStrong : AppTheme::dangerStrong;

        // The busy row's card ends kBusyRow above the item's bottom, leaving that strip empty for
        // the spinner widget that _placeBusyRow puts there.
        const int below = index.row() == m_busyRowAfter ? kBusyRow : 0;
        const QRect card =
            option.rect.adjusted(kCardMarginX, kCardMarginY, -kCardMarginX, -kCardMarginY - below);
        QColor border = colour;
        // The border is the sign colour at alpha 77 of 255. The 1.5 px pen is drawn on a rect
        // inset by half its width, so the stroke stays inside the card.
        border.setAlpha(77);
        p->setPen(QPen(border, 1.5));
        p->setBrush(Qt::white);
        p->drawRoundedRect(QRectF(card).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
        // The focus ring is a second, 2 px outline in the primary colour just inside the border.
        if (option.state & QStyle::State_HasFocus) {
            p->setPen(QPen(AppTheme::primary, 2));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), 12, 12);
        }
        const QRect inner = card.adjusted(kPadding, kPadding, -kPadding, -kPadding);
        int y = inner.top();

        // Top row: sign icon, title and details, type badge.
        const QString icon =
            increase ? QStringLiteral("add_circle") : QStringLiteral("remove_circle");
        p->drawPixmap(QRect(inner.left(), y + 6, 28, 28), AppIcons::pixmap(icon, colour, 28, dpr));
        const QFont badgeFont = fontOf(option.font, 12, QFont::Bold);
        const QString badge = index.data(M::TypeLabelRole).toString();
        // The badge is the label's width plus 10 px on each side, aligned right; the +1 puts its
        // right edge on inner.right(), because a QRect's right() is left + width - 1.
        const int badgeWidth = QFontMetrics(badgeFont).horizontalAdvance(badge) + 20;
        const QRect badgeBox(inner.right() - badgeWidth + 1, y + 8, badgeWidth, 24);
        p->setPen(Qt::NoPen);
        p->setBrush(colour);
        p->drawRoundedRect(badgeBox, 12, 12);
        p->setPen(Qt::white);
        p->setFont(badgeFont);
        p->drawText(badgeBox, Qt::AlignCenter, badge);

        // The text runs from after the 28 px icon and a 12 px gap to 12 px before the badge, so a
        // long title is elided instead of drawn under the badge.
        const int textLeft = inner.left() + 28 + 12;
        const int textWidth = badgeBox.left() - 12 - textLeft;
        QStringList details;
        if (const QVariant sku = index.data(M::SkuRole); !sku.isNull())
            details << QStringLiteral("SKU: ") + sku.toString();
        if (const QVariant variation = index.data(M::VariationRole); !variation.isNull())
            details << QStringLiteral("Variação: ") + variation.toString();
        const QFont titleFont = fontOf(option.font, 16, QFont::Bold);
        // With no SKU or variation line, the title moves down 10 px to sit in the middle of the 44
        // px row; otherwise the title takes the top and the details start at 24.
        const QRect titleBox(textLeft, details.isEmpty() ? y + 10 : y, textWidth, 22);
        p->setFont(titleFont);
        p->setPen(AppTheme::accentTealDeep);
        p->drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(titleFont).elidedText(index.data(M::TitleRole).toString(),
                                                       Qt::ElideRight, textWidth));
        if (!details.isEmpty()) {
            const QFont small = fontOf(option.font, 12);
            p->setFont(small);
            p->setPen(AppTheme::textMuted);
            p->drawText(QRect(textLeft, y + 24, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(small).elidedText(details.join(QStringLiteral("   ")),
                                                       Qt::ElideRight, textWidth));
        }
        // y moves down the card in the same steps that sizeHint adds up.
        y += kTopRow + kGap;

        p->setPen(QPen(AppTheme::border, 1));
        p->drawLine(inner.left(), y, inner.right(), y);
        y += 1 + kGap;

        // Three equal columns: quantity, before, after.
        const int columnWidth = inner.width() / 3;
        const QFont label = fontOf(option.font, 12);
        const QFont value = fontOf(option.font, 20, QFont::Bold);
        const struct {
            QString title;
            QString text;
            QColor colour;
        } columns[] = {
            {QStringLiteral("Quantidade"), index.data(M::QuantityTextRole).toString(), colour},
            {QStringLiteral("Anterior"), index.data(M::PreviousQuantityRole).toString(),
             AppTheme::textMuted},
            {QStringLiteral("Novo"), index.data(M::NewQuantityRole).toString(), AppTheme::primary},
        };
        for (int i = 0; i < 3; ++i) {
            const QRect column(inner.left() + i * columnWidth, y, columnWidth, kColumns);
            p->setFont(label);
            p->setPen(AppTheme::textMuted);
            // Each 48 px column has its label in the top 20 px and its value in the 30 px below.
            p->drawText(column.adjusted(0, 0, 0, -28), Qt::AlignHCenter | Qt::AlignTop,
                        columns[i].title);
            p->setFont(value);
            p->setPen(columns[i].colour);
            p->drawText(column.adjusted(0, 18, 0, 0), Qt::AlignHCenter | Qt::AlignVCenter,
                        columns[i].text);
        }
        y += kColumns + kGap;

        // The reason box is drawn only when ReasonRole holds a value, which matches the extra
        // height in sizeHint.
        if (const QVariant reason = index.data(M::ReasonRole); !reason.isNull()) {
            const QRect box(inner.left(), y, inner.width(), kReasonBox);
            p->setPen(Qt::NoPen);
            p->setBrush(AppTheme::surfaceMuted);
            p->drawRoundedRect(box, 8, 8);
            p->drawPixmap(
                QRect(box.left() + 10, box.top() + 10, 16, 16),
                AppIcons::pixmap(QStringLiteral("info_outline"), AppTheme::textMuted, 16, dpr));
            const QFont italic = fontOf(option.font, 13, QFont::Normal, true);
            p->setFont(italic);
            p->setPen(AppTheme::textMuted);
            // The text starts 34 px in, after the 16 px icon placed at 10 px, and is elided to fit
            // the box.
            const QRect text = box.adjusted(34, 0, -10, 0);
            p->drawText(
                text, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(italic).elidedText(reason.toString(), Qt::ElideRight, text.width()));
            y += kReasonBox + kGap;
        }

        // Bottom row: who and when.
        const QFont small = fontOf(option.font, 12);
        p->setFont(small);
        p->setPen(AppTheme::textMuted);
        const QFontMetrics fm(small);
        const QString when = index.data(M::CreatedAtTextRole).toString();
        const int whenWidth = fm.horizontalAdvance(when);
        // The time is measured and aligned right, and the clock icon sits 20 px to its left.
        const QRect whenBox(inner.right() - whenWidth + 1, y, whenWidth, kBottomRow);
        p->drawText(whenBox, Qt::AlignRight | Qt::AlignVCenter, when);
        p->drawPixmap(
            QRect(whenBox.left() - 20, y + 1, 16, 16),
            AppIcons::pixmap(QStringLiteral("access_time"), AppTheme::textMuted, 16, dpr));
        p->drawPixmap(QRect(inner.left(), y + 1, 16, 16),
                      AppIcons::pixmap(QStringLiteral("person"), AppTheme::textMuted, 16, dpr));
        // The user name gets the space between the person icon's 20 px and 8 px before the clock
        // icon. With inner running from 32 to 531 and a 100 px time starting at 432, that is 432 −
        // 28 − 52 = 352 px.
        const int userWidth = whenBox.left() - 28 - (inner.left() + 20);
        p->drawText(
            QRect(inner.left() + 20, y, userWidth, kBottomRow), Qt::AlignLeft | Qt::AlignVCenter,
            fm.elidedText(index.data(M::UserTextRole).toString(), Qt::ElideRight, userWidth));
        p->restore();
    }

private:
    // Row whose card keeps the busy room below it; -1 when no row does.
    int m_busyRowAfter = -1;
};

StockMovementsScreen::StockMovementsScreen(QWidget* parent)
    : QWidget(parent),
      m_movements(provider<StockMovementsProvider>()),
      m_model(m_movements->model()) {
    setObjectName(QStringLiteral("stockMovementsScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stats strip stays above the pages, and _redraw hides it while the provider has no stats.
    m_stats = _buildStats();
    layout->addWidget(m_stats);

    m_states = new QStackedWidget(this);
    layout->addWidget(m_states, 1);

    m_loadingState = new LoadingWidget;
    m_loadingState->setObjectName(QStringLiteral("movementsLoading"));
    m_states->addWidget(m_loadingState);

    const ListStatePage error =
        listStatePage(QStringLiteral("movementsError"), QStringLiteral("error_outline"),
                      AppTheme::dangerStrong, QStringLiteral("Tentar Novamente"));
    m_errorState = error.page;
    m_errorText = error.text;
    m_errorText->setObjectName(QStringLiteral("movementsErrorText"));
    setVariant(m_errorText, Variant::ErrorText);
    error.button->setObjectName(QStringLiteral("movementsRetryButton"));
    // Retry reloads from the first page; startDetached runs the load without waiting for it, under
    // kTag.
    connect(error.button, &QPushButton::clicked, this,
            [this] { startDetached(m_movements->loadMovements(true), kTag); });
    m_states->addWidget(m_errorState);

    const ListStatePage empty = listStatePage(QStringLiteral("movementsEmpty"),
                                              QStringLiteral("inventory_2"), AppTheme::textHint);
    m_emptyState = empty.page;
    QLabel* emptyText = empty.text;
    emptyText->setObjectName(QStringLiteral("movementsEmptyText"));
    emptyText->setText(QStringLiteral("Nenhuma movimentação encontrada"));
    setVariant(emptyText, Variant::EmptyText);
    m_states->addWidget(m_emptyState);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("movementsContent"));
    auto* contentColumn = new QVBoxLayout(m_content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    m_list = new QListView(m_content);
    m_list->setObjectName(QStringLiteral("movementsList"));
    m_list->setModel(m_model);
    m_cards = new MovementCardDelegate(m_list);
    m_list->setItemDelegate(m_cards);
    // Scrolling is per pixel with a 24 px step because each row is at least 191 px tall; per-item
    // scrolling would jump a whole card at a time.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->verticalScrollBar()->setSingleStep(24);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Nothing can be selected, but the delegate still draws its ring on the focused card.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    // Adjust lays the rows out again when the view is resized, so the cards follow the new width.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setStyleSheet(
        QStringLiteral("QListView { background: " QSS_SURFACE_MUTED "; padding-top: 6px; }"));
    // Every scroll checks whether the next page should be asked for.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &StockMovementsScreen::_onScrolled);
    contentColumn->addWidget(m_list, 1);
    m_kept = new KeptRowsNotice(QStringLiteral("movementsKept"), m_content);
    // The notice's retry also reloads from the first page.
    connect(m_kept, &KeptRowsNotice::retryRequested, this,
            [this] { startDetached(m_movements->loadMovements(true), kTag); });
    // The busy row scrolls with the cards, in the room the last card's row
    // keeps free below it, so it is seen only on reaching the end, where
    // the next page is being asked for; it used to be a strip fixed under
    // the list for as long as pages remained.
    m_moreRow = new QWidget(m_list->viewport());
    m_moreRow->setObjectName(QStringLiteral("movementsMoreRow"));
    auto* moreLayout = new QHBoxLayout(m_moreRow);
    moreLayout->setContentsMargins(0, 8, 0, 8);
    moreLayout->addWidget(new CircularProgressIndicator(24, 3, QColor(), m_moreRow), 0,
                          Qt::AlignCenter);
    m_moreRow->hide();
    // Its place is worked out again on every scroll and whenever the scroll range changes, for
    // example when rows are added or the view is resized.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &StockMovementsScreen::_placeBusyRow);
    connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &StockMovementsScreen::_placeBusyRow);
    m_states->addWidget(m_content);

    // Any provider change redraws; the first call fills the page before any load has begun.
    connect(m_movements, &ChangeNotifier::changed, this, &StockMovementsScreen::_redraw);
    _redraw();
}

// The three stat cards share the row equally (stretch 1). Each is keyed by the code, "in", "out"
// or "adjustment", that _redraw looks up in the stats.
QWidget* StockMovementsScreen::_buildStats() {
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("movementStats"));
    strip->setAttribute(Qt::WA_StyledBackground);
    setVariant(strip, Variant::Surface);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(
        _buildStatCard(QStringLiteral("in"), QStringLiteral("Entradas"), AppTheme::successStrong,
                       Tone::Success, QStringLiteral("arrow_downward")),
        1);
    row->addWidget(
        _buildStatCard(QStringLiteral("out"), QStringLiteral("Saídas"), AppTheme::dangerStrong,
                       Tone::Danger, QStringLiteral("arrow_upward")),
        1);
    row->addWidget(_buildStatCard(QStringLiteral("adjustment"), QStringLiteral("Ajustes"),
                                  AppTheme::warningStrong, Tone::Warning, QStringLiteral("tune")),
                   1);
    return strip;
}

// The key names the card and its two value labels, statCount_<key> and statQuantity_<key>. _redraw
// finds the labels by those names, so the keys must match. They start as "0" and "0 itens".
QWidget* StockMovementsScreen::_buildStatCard(const QString& key, const QString& title,
                                              const QColor& colour, Tone tone,
                                              const QString& icon) {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("stat_") + key);
    setVariant(card, Variant::Panel, tone);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(iconLabel(icon, colour, 20, card));
    head->addWidget(plainLabel(
        title, QStringLiteral("color: %1; font-size: 14px; font-weight: 600;").arg(colour.name()),
        card));
    head->addStretch(1);
    column->addLayout(head);
    QLabel* count =
        plainLabel(QStringLiteral("0"),
                   QStringLiteral("color: " QSS_TEXT "; font-size: 24px; font-weight: 700;"), card);
    count->setObjectName(QStringLiteral("statCount_") + key);
    column->addWidget(count);
    QLabel* quantity = plainLabel(QStringLiteral("0 itens"), Variant::Note, card);
    quantity->setObjectName(QStringLiteral("statQuantity_") + key);
    column->addWidget(quantity);
    return card;
}

// Only the first show starts a load; m_started keeps later shows from reloading. The zero-delay
// timer runs once control returns to the event loop, so the tab is painted first, and the QPointer
// skips the load if the screen is gone by then.
void StockMovementsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_started) return;
    m_started = true;
    // After the tab's first frame: the history from its first page.
    QPointer<StockMovementsScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) startDetached(self->m_movements->loadMovements(true), kTag);
    });
}

void StockMovementsScreen::_redraw() {
    const std::optional<OrderedJson>& stats = m_movements->stats();
    m_stats->setVisible(stats.has_value());
    if (stats) {
        // Each key's entry is read as an object with count and quantity; a missing entry, or an
        // entry that is not an object, shows "0".
        for (const char* key : {"in", "out", "adjustment"}) {
            const QString name = QString::fromLatin1(key);
            const OrderedJson entry = stats->value(name);
            const OrderedJson count = entry.isObject() ? entry.value(u"count") : OrderedJson();
            const OrderedJson quantity =
                entry.isObject() ? entry.value(u"quantity") : OrderedJson();
            // Integers and doubles are shown as numbers and a non-empty string as it is; anything
            // else shows "0".
            auto text = [](const OrderedJson& v) {
                if (v.isInteger()) return QString::number(v.toInteger());
                if (v.isDouble()) return QString::number(v.toDouble());
                if (v.isString() && !v.toString().isEmpty()) return v.toString();
                return QStringLiteral("0");
            };
            m_stats->findChild<QLabel*>(QStringLiteral("statCount_") + name)->setText(text(count));
            // The singular is used only when the quantity text is exactly "1": "1 item", but "0
            // itens" and "2 itens".
            m_stats->findChild<QLabel*>(QStringLiteral("statQuantity_") + name)
                ->setText(text(quantity) + (text(quantity) == u"1" ? QStringLiteral(" item")
                                                                   : QStringLiteral(" itens")));
        }
    }

    const QList<StockMovement>& movements = m_movements->movements();
    // While rows exist, the list stays shown even during a load or after an error. The loading and
    // error pages appear only with no rows, and the empty page appears when there are no rows, no
    // load and no error.
    QWidget* state = m_content;
    if (m_movements->isLoading() && movements.isEmpty()) {
        state = m_loadingState;
    } else if (m_movements->error() && movements.isEmpty()) {
        m_errorText->setText(*m_movements->error());
        state = m_errorState;
    } else if (movements.isEmpty()) {
        state = m_emptyState;
    }
    m_states->setCurrentWidget(state);
    // keptSince is passed only when rows exist; with no rows the notice gets nullopt.
    m_kept->showKeptSince(movements.isEmpty() ? std::nullopt : m_movements->keptSince());
    const int rows = m_model->rowCount();
    // Room for the busy row is kept under the last row only while further pages exist and at least
    // one row is loaded; otherwise an invalid index clears it.
    m_cards->setBusyRowAfter(m_movements->hasMore() && rows > 0 ? m_model->index(rows - 1)
                                                                : QModelIndex());
    _placeBusyRow();
}

// The last row's visualRect includes the busy room at its bottom, so the spinner takes that rect's
// last kBusyRow pixels: a row ending at y 999 gives a strip from 952 to 999. The spinner shows
// only while that strip overlaps the viewport, which is when the end of the list is reached.
void StockMovementsScreen::_placeBusyRow() {
    const int row = m_cards->busyRowAfter();
    // The check against rowCount also hides the spinner when the stored row no longer exists in
    // the model.
    if (row < 0 || row >= m_model->rowCount()) {
        m_moreRow->hide();
        return;
    }
    const QRect last = m_list->visualRect(m_model->index(row));
    const QRect place(0, last.bottom() + 1 - kBusyRow, m_list->viewport()->width(), kBusyRow);
    m_moreRow->setGeometry(place);
    m_moreRow->setVisible(last.isValid() && place.intersects(m_list->viewport()->rect()));
}

// Asks for the next page once the position is within kLoadMoreDistance of the maximum: with a
// maximum of 3000, it fires at 3000 − kLoadMoreDistance or further down. Nothing starts while the
// provider reports a load in progress or when it has no more pages.
void StockMovementsScreen::_onScrolled(int position) {
    const QScrollBar* bar = m_list->verticalScrollBar();
    if (position < bar->maximum() - kLoadMoreDistance) return;
    if (m_movements->isLoading() || !m_movements->hasMore()) return;
    startDetached(m_movements->loadMore(), kTag);
}
