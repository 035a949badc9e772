/*
 * Draws the product catalogue on a CardGridView, either as a grid of cards or as a list of rows.
 * Each product is read from the model through ProductListModel roles. layout() gives the cell
 * geometry for the current mode, and paintItem draws one cell with paintCard or paintRow. The
 * load-more button is the trailing widget placed after the last cell; it emits loadMoreRequested
 * and shows a spinner while busy. Pictures come from productPictureFor, and the viewport repaints
 * when ProductImageCache reports one finished.
 */
#include "screens/products/product_catalog_view.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>

#include "models/product.h"
#include "models/sellable_price.h"
#include "providers/product_list_model.h"
#include "services/product_image_cache.h"
#include "utils/money.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/product_image.h"
#include "widgets/theme/app_theme.h"

namespace {

const QColor& kDarkGreen = AppTheme::onPrimaryContainer;
const QColor& kListGreen = AppTheme::successText;
const QColor& kRed = AppTheme::dangerStrong;
const QColor& kBlue = AppTheme::infoDark;
const QColor& kGrey = AppTheme::textMuted;
const QColor& kPictureGrey = AppTheme::surfaceMuted;
const QColor& kPlaceholderBox = AppTheme::divider;
const QColor& kText = AppTheme::text;

constexpr int kGridMargin = 20;
constexpr int kGridSpacing = 16;
constexpr int kListMargin = 16;
// Room for a name of two lines, the price row below it and the 70-pixel
// picture, 12 pixels inside the card.
constexpr int kListTextHeight = 2 * 24 + 8 + 24;
// The text block is 48 + 8 + 24 = 80, taller than the 70-pixel picture, so a row is 80 + 24 = 104
// pixels high.
constexpr int kListRowHeight = std::max(70, kListTextHeight) + 2 * 12;
constexpr int kListSpacing = 12;
// The list's load-more cell is the 40-pixel button with 16 pixels above and below, 72 in all.
constexpr int kListLoadMoreHeight = 16 + 40 + 16;

// `text` on at most two lines of `width`: broken at the last space that
// fits, the second line cut with an ellipsis to `secondWidth`.
std::pair<QString, QString> twoLines(const QString& text, const QFontMetrics& fm, int width,
                                     int secondWidth) {
    // A text that fits whole stays on one line with an empty second line.
    if (fm.horizontalAdvance(text) <= width) return {text, QString()};
    int cut = int(text.size());
    while (cut > 0 && fm.horizontalAdvance(text.left(cut)) > width) --cut;
    const int space = int(text.left(cut).lastIndexOf(QLatin1Char(' ')));
    // With no space, or only one at index 0, the character cut stands and the break falls inside
    // the word.
    if (space > 0) cut = space;
    return {text.left(cut), fm.elidedText(text.mid(cut).trimmed(), Qt::ElideRight, secondWidth)};
}

// A text chip: rounded box in `fill`, optional icon, text in `ink`; returns its width.
int paintChip(QPainter& p, const QPoint& at, const QString& text, const QPixmap& iconPixmap,
              const QColor& fill, const QColor& ink, const QFont& font, int maxWidth) {
    const QFontMetrics fm(font);
    const int iconSize = iconPixmap.isNull() ? 0 : 14;
    const int gap = iconSize ? 4 : 0;
    const int padding = 8;
    // The room left for text is maxWidth minus 8 on each side, minus 14 + 4 when an icon is given,
    // and never negative.
    const int available = std::max(0, maxWidth - 2 * padding - iconSize - gap);
    // A chip sized to the text's whole-pixel advance holds the text whole;
    // eliding by the finer width cut "MER-001" to "MER-0…" in its own chip.
    const QString shown = fm.horizontalAdvance(text) <= available
                              ? text
                              : fm.elidedText(text, Qt::ElideRight, available);
    // The width never exceeds maxWidth, so an elided text still fits in it.
    const int width =
        std::min(maxWidth, 2 * padding + iconSize + gap + fm.horizontalAdvance(shown));
    const QRect box(at, QSize(width, 24));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, 8, 8);
    int x = box.left() + padding;
    if (iconSize) {
        p.drawPixmap(QRect(x, box.top() + 5, iconSize, iconSize), iconPixmap);
        x += iconSize + gap;
    }
    p.setPen(ink);
    p.setFont(font);
    // The text rect runs from after the icon to the right padding; the +1 is because
    // QRect::right() is left + width − 1.
    p.drawText(QRect(x, box.top(), box.right() - x - padding + 1, box.height()),
               Qt::AlignVCenter | Qt::AlignLeft, shown);
    return width;
}

}  // namespace

ProductCatalogView::ProductCatalogView(QWidget* parent)
    : CardGridView(parent),
      m_loadMore(new QPushButton(viewport())),
      m_loadMoreSpinner(new CircularProgressIndicator(16, 2, Qt::white, m_loadMore)) {
    setObjectName(QStringLiteral("productCatalogView"));
    setTransparentBackground();
    // A picture that arrives repaints the cards on show.
    connect(&ProductImageCache::instance(), &ProductImageCache::finished, viewport(),
            qOverload<>(&QWidget::update));

    m_loadMore->setObjectName(QStringLiteral("loadMoreButton"));
    m_loadMore->setCursor(Qt::PointingHandCursor);
    m_loadMore->setIconSize(QSize(18, 18));
    m_loadMore->setMinimumHeight(40);
    m_loadMore->setStyleSheet(
        QStringLiteral("QPushButton { background: " QSS_PRIMARY
                       "; color: white; border: none; border-radius: 8px;"
                       " padding: 8px 20px; font-weight: 600; font-size: 14px; }"
                       "QPushButton:focus { border: 2px solid " QSS_ON_PRIMARY_CONTAINER "; }"
                       "QPushButton:disabled { background: " QSS_PRIMARY_DISABLED
                       "; color: white; }"));
    m_loadMoreSpinner->hide();
    m_loadMore->hide();
    connect(m_loadMore, &QPushButton::clicked, this, &ProductCatalogView::loadMoreRequested);
    setTrailingWidget(m_loadMore);
    // setMode sets the button's text, and, since the new button is enabled, its idle icon.
    setMode(Mode::Grid);
}

void ProductCatalogView::setMode(Mode mode) {
    m_mode = mode;
    if (mode == Mode::Grid) {
        m_loadMore->setText(QStringLiteral("Carregar mais"));
    } else {
        m_loadMore->setText(QStringLiteral("Carregar mais produtos"));
    }
    // Reapplying the current busy state also repositions the spinner for the button's present
    // height.
    setLoadMoreBusy(!m_loadMore->isEnabled());
    // Changing mode returns the view to the top.
    verticalScrollBar()->setValue(0);
    updateGeometries();
    viewport()->update();
}

void ProductCatalogView::setLoadMoreBusy(bool busy) {
    m_loadMore->setEnabled(!busy);
    m_loadMore->setIcon(busy ? QIcon() : AppIcons::icon(QStringLiteral("add"), Qt::white, 18));
    m_loadMoreSpinner->setVisible(busy);
    // The spinner sits 16 pixels from the button's left and is centred vertically.
    m_loadMoreSpinner->move(16, (m_loadMore->height() - m_loadMoreSpinner->height()) / 2);
}

int ProductCatalogView::columnsForWidth(int width) {
    // Comparisons are strict, so 1200 gives 4 columns and exactly 800 gives 2.
    if (width > 2000) return 7;
    if (width > 1700) return 6;
    if (width > 1400) return 5;
    if (width > 1100) return 4;
    if (width > 800) return 3;
    return 2;
}

ProductCatalogView::Layout ProductCatalogView::layout() const {
    Layout l;
    const int width = viewport()->width();
    if (m_mode == Mode::Grid) {
        // The width the grid is given includes the scroll bar's strip.
        l.columns = columnsForWidth(
            width + (verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0));
        l.margin = kGridMargin;
        l.spacing = kGridSpacing;
        // With a viewport 1000 wide and a 15-pixel scroll bar, 1015 gives 3 columns, so cells are
        // (1000 − 40 − 32) / 3 = 309 wide.
        l.cellWidth =
            std::max(1, (width - 2 * kGridMargin - (l.columns - 1) * kGridSpacing) / l.columns);
        // Cards are 3:4, so 309 wide gives 412 high.
        l.cellHeight = int(l.cellWidth / 0.75);
        // The load-more cell is the grid's next card.
    } else {
        l.columns = 1;
        l.margin = kListMargin;
        l.spacing = kListSpacing;
        l.cellWidth = std::max(1, width - 2 * kListMargin);
        l.cellHeight = kListRowHeight;
        l.trailingHeight = kListLoadMoreHeight;
    }
    return l;
}

void ProductCatalogView::placeTrailingWidget(const QRect& cell) {
    m_loadMore->adjustSize();
    // The button is its text width plus 8, at most the cell width minus 16, 40 high, and centred
    // in the cell.
    const QSize size(std::min(cell.width() - 16, m_loadMore->sizeHint().width() + 8), 40);
    m_loadMore->resize(size);
    m_loadMore->move(cell.center().x() - size.width() / 2, cell.center().y() - size.height() / 2);
    m_loadMoreSpinner->move(16, (size.height() - m_loadMoreSpinner->height()) / 2);
    // The button is hidden when its cell scrolls out of view, but kept while it has focus, since
    // hiding a focused widget moves the focus.
    m_loadMore->setVisible(cell.intersects(viewport()->rect()) || m_loadMore->hasFocus());
}

void ProductCatalogView::paintTrailingCell(QPainter& p, const QRect& rect) {
    // In list mode the button stands on the background with no card.
    if (m_mode != Mode::Grid) return;
    // The grid's "Carregar mais" sits on a card of its own, like a product.
    paintShadow(p, rect, 20, 4);
    QPainterPath card;
    card.addRoundedRect(rect, 20, 20);
    p.fillPath(card, Qt::white);
}

void ProductCatalogView::paintItem(QPainter& p, const QRect& rect, int row,
                                   const ItemState& state) {
    // Hover and focus both deepen the shadow; only focus draws the ring.
    const bool highlighted = state.hovered || state.focused;
    if (m_mode == Mode::Grid)
        paintCard(p, rect, row, highlighted);
    else
        paintRow(p, rect, row, highlighted);
    if (state.focused) paintFocusRing(p, rect, m_mode == Mode::Grid ? 20 : 12);
}

void ProductCatalogView::itemActivated(int row) {
    emit productActivated(row);
}

void ProductCatalogView::paintCard(QPainter& p, const QRect& rect, int row, bool highlighted) {
    const QModelIndex index = model()->index(row, 0);
    const QString name = index.data(ProductListModel::NameRole).toString();
    const QVariant sku = index.data(ProductListModel::SkuRole);
    const bool low = index.data(ProductListModel::IsLowStockRole).toBool();
    const qint64 stock = index.data(ProductListModel::StockQuantityRole).toLongLong();
    const double price = index.data(ProductListModel::SalePriceRole).toDouble();
    const QString location = index.data(ProductListModel::LocationRole).toString();

    paintShadow(p, rect, 20, highlighted ? 6 : 4);
    QPainterPath card;
    card.addRoundedRect(rect, 20, 20);
    p.fillPath(card, Qt::white);

    // Upper five eighths: the picture on light grey, top corners rounded.
    const int upperHeight = rect.height() * 5 / 8;
    const QRect upper(rect.topLeft(), QSize(rect.width(), upperHeight));
    QPainterPath upperPath;
    // The path extends 20 pixels below the upper area and is clipped to it, so only the top
    // corners are round.
    upperPath.addRoundedRect(upper.adjusted(0, 0, 0, 20), 20, 20);
    QPainterPath clip;
    clip.addRect(upper);
    p.fillPath(upperPath.intersected(clip), kPictureGrey);
    // The picture is at most 180 square and 12 pixels inside each side; a 309×412 card has an
    // upper area 257 high, which gives 180.
    const int pictureSize = std::min({180, upper.width() - 24, upper.height() - 24});
    const std::optional<QImage> photo =
        productPictureFor(index.data(ProductListModel::PhotoPathRole).toString());
    // A picture box of 8 pixels or less is not drawn.
    if (photo && pictureSize > 8) {
        const QRect box(upper.center() - QPoint(pictureSize / 2, pictureSize / 2),
                        QSize(pictureSize, pictureSize));
        paintCoverImage(p, box, *photo, 8);
    } else if (pictureSize > 8) {
        // The picture's placeholder: a plain light box of the picture's size
        // holding a grey box icon of the usual size.
        const QRect box(upper.center() - QPoint(pictureSize / 2, pictureSize / 2),
                        QSize(pictureSize, pictureSize));
        QPainterPath boxPath;
        boxPath.addRoundedRect(box, 8, 8);
        p.fillPath(boxPath, kPlaceholderBox);
        const QPixmap& picture = icon(QStringLiteral("inventory_2"), AppTheme::textHint, 24);
        const QSize shown = picture.deviceIndependentSize().toSize();
        p.drawPixmap(
            QRect(box.center() - QPoint(shown.width() / 2, shown.height() / 2) + QPoint(1, 1),
                  shown),
            picture);
    }
    const QFont chipFont = fontOf(font(), 12, QFont::DemiBold);
    // The SKU chip is drawn only for a non-null, non-empty value, in at most half the width minus
    // 12.
    if (!sku.isNull() && !sku.toString().isEmpty())
        paintChip(p, upper.topLeft() + QPoint(12, 12), QStringLiteral("#") + sku.toString(),
                  QPixmap(), Qt::white, kText, chipFont, upper.width() / 2 - 12);
    if (low) {
        const QFontMetrics fm(chipFont);
        // The width is worked out here so the chip can be placed from the right edge. The 2 spare
        // pixels leave room for the whole-pixel advance, so "Baixo" is not elided.
        const int width = 8 + 14 + 4 + fm.horizontalAdvance(QStringLiteral("Baixo")) + 8 + 2;
        paintChip(p, QPoint(upper.right() - 12 - width + 1, upper.top() + 12),
                  QStringLiteral("Baixo"), icon(QStringLiteral("warning"), Qt::white, 14), kRed,
                  Qt::white, chipFont, width);
    }

    // Lower three eighths, 16 inside: name, price, chips.
    const QRect lower =
        QRect(rect.left(), upper.bottom() + 1, rect.width(), rect.height() - upperHeight)
            .adjusted(16, 12, -16, -16);
    const QFont nameFont = fontOf(font(), 15, QFont::DemiBold);
    const QFontMetrics nameMetrics(nameFont);
    p.setFont(nameFont);
    p.setPen(kText);
    const auto [first, second] = twoLines(name, nameMetrics, lower.width(), lower.width());
    p.drawText(QRect(lower.left(), lower.top(), lower.width(), nameMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter, first);
    if (!second.isEmpty())
        p.drawText(QRect(lower.left(), lower.top() + nameMetrics.height(), lower.width(),
                         nameMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, second);

    // The chips take the bottom 24 pixels of the lower area.
    const int chipsTop = lower.bottom() - 24 + 1;
    const QFont priceFont = fontOf(font(), 22, QFont::Bold);
    const QFont currencyFont = fontOf(font(), 13, QFont::DemiBold);
    const QFontMetrics priceMetrics(priceFont);
    // The baseline is placed so the price's descenders end 12 pixels above the chips.
    const int priceBaseline = chipsTop - 12 - priceMetrics.descent();
    if (index.data(ProductListModel::HasSellablePriceRole).toBool()) {
        p.setPen(kDarkGreen);
        p.setFont(currencyFont);
        p.drawText(QPoint(lower.left(), priceBaseline), QStringLiteral("R$"));
        const int currencyWidth =
            QFontMetrics(currencyFont).horizontalAdvance(QStringLiteral("R$ "));
        p.setFont(priceFont);
        p.drawText(QPoint(lower.left() + currencyWidth, priceBaseline),
                   priceMetrics.elidedText(money::formatDecimal(price), Qt::ElideRight,
                                           lower.width() - currencyWidth));
    } else {
        // A price that is not money is never shown as an amount.
        const QFont invalidFont = fontOf(font(), 15, QFont::Bold);
        p.setPen(kRed);
        p.setFont(invalidFont);
        p.drawText(QPoint(lower.left(), priceBaseline),
                   QFontMetrics(invalidFont)
                       .elidedText(invalidPriceText(), Qt::ElideRight, lower.width()));
    }

    const QColor stockColour = low ? kRed : kBlue;
    QColor stockFill = stockColour;
    stockFill.setAlpha(28);
    // The stock chip may take the whole width; the location chip starts 6 pixels after it and gets
    // what remains.
    const int stockWidth = paintChip(p, QPoint(lower.left(), chipsTop), QString::number(stock),
                                     icon(QStringLiteral("inventory_2"), stockColour, 14),
                                     stockFill, stockColour, chipFont, lower.width());
    if (!location.isEmpty()) {
        QColor locationFill = kListGreen;
        locationFill.setAlpha(28);
        paintChip(p, QPoint(lower.left() + stockWidth + 6, chipsTop), location,
                  icon(QStringLiteral("place"), kListGreen, 14), locationFill, kListGreen, chipFont,
                  lower.width() - stockWidth - 6);
    }
}

void ProductCatalogView::paintRow(QPainter& p, const QRect& rect, int row, bool highlighted) {
    const QModelIndex index = model()->index(row, 0);
    const QString name = index.data(ProductListModel::NameRole).toString();
    const bool hasSku = index.data(ProductListModel::HasSkuRole).toBool();
    const QString sku = index.data(ProductListModel::SkuRole).toString();
    const bool low = index.data(ProductListModel::IsLowStockRole).toBool();
    const qint64 stock = index.data(ProductListModel::StockQuantityRole).toLongLong();
    const double price = index.data(ProductListModel::SalePriceRole).toDouble();

    paintShadow(p, rect, 12, highlighted ? 3 : 2);
    QPainterPath card;
    card.addRoundedRect(rect, 12, 12);
    p.fillPath(card, Qt::white);

    const QRect inner = rect.adjusted(12, 12, -12, -12);
    // The 70-pixel picture sits at the left of the inner area, centred vertically.
    const QRect picture(QPoint(inner.left(), inner.top() + (inner.height() - 70) / 2),
                        QSize(70, 70));
    QPainterPath pictureBox;
    pictureBox.addRoundedRect(picture, 8, 8);
    p.fillPath(pictureBox, kPictureGrey);
    if (const std::optional<QImage> photo =
            productPictureFor(index.data(ProductListModel::PhotoPathRole).toString())) {
        paintCoverImage(p, picture, *photo, 8);
    } else {
        const QPixmap& placeholder = icon(QStringLiteral("inventory_2"), AppTheme::outline, 32);
        p.drawPixmap(QRect(picture.center() - QPoint(15, 15), QSize(32, 32)), placeholder);
    }

    // The text area starts 12 pixels right of the picture and reaches the inner right edge.
    const QRect text(picture.right() + 1 + 12, inner.top(), inner.right() - picture.right() - 12,
                     inner.height());
    const QFont chipFont = fontOf(font(), 11, QFont::DemiBold);
    const QFont nameFont = fontOf(font(), 15, QFont::Bold);
    const QFontMetrics nameMetrics(nameFont);
    int skuWidth = 0;
    if (hasSku) {
        const QFontMetrics cm(chipFont);
        // Room for the SKU is the 16 of chip padding plus the text, capped at a third of the text
        // width, plus an 8-pixel gap. A width of 600 and an advance of 50 give min(200, 66) + 8 =
        // 74.
        skuWidth = std::min(text.width() / 3, 16 + cm.horizontalAdvance(sku)) + 8;
    }
    // The name on at most two lines, the SKU chip after its last word; the
    // name and price block sits in the middle of the row.
    const int nameWidth = std::max(0, text.width());
    // The second line is narrowed by the chip's room, so the chip can follow its last word.
    const auto [firstLine, secondLine] =
        twoLines(name, nameMetrics, nameWidth, nameWidth - skuWidth);
    // A chip that does not fit after a one-line name takes the second line.
    const bool secondLineUsed =
        !secondLine.isEmpty() || nameMetrics.horizontalAdvance(firstLine) + skuWidth > nameWidth;
    const int nameLines = secondLineUsed ? 2 : 1;
    const int lineHeight = std::max(nameMetrics.height(), 24);
    const int blockHeight = nameLines * lineHeight + 8 + 24;
    // The name lines, the 8 gap and the 24-pixel price row are centred as one block. Two 24-pixel
    // lines make 80, filling the 80-pixel inner height with no offset.
    const int nameTop = inner.top() + (inner.height() - blockHeight) / 2;
    p.setFont(nameFont);
    p.setPen(kText);
    p.drawText(QRect(text.left(), nameTop, nameWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
               firstLine);
    if (!secondLine.isEmpty())
        p.drawText(QRect(text.left(), nameTop + lineHeight, nameWidth, lineHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, secondLine);
    if (hasSku) {
        QColor fill = kListGreen;
        fill.setAlpha(28);
        const QString& last = secondLineUsed ? secondLine : firstLine;
        const int lineTop = nameTop + (nameLines - 1) * lineHeight;
        // When the chip moved to a second line the name left empty, it starts at the line's left
        // edge; otherwise it starts 8 pixels after the text.
        const int chipLeft = last.isEmpty() ? 0 : nameMetrics.horizontalAdvance(last) + 8;
        paintChip(p, QPoint(text.left() + chipLeft, lineTop + (lineHeight - 24) / 2), sku,
                  QPixmap(), fill, kListGreen, chipFont, skuWidth - 8);
    }

    const QFont priceFont = fontOf(font(), 16, QFont::Bold);
    const int secondTop = nameTop + nameLines * lineHeight + 8;
    p.setFont(priceFont);
    p.setPen(kListGreen);
    const bool priced = index.data(ProductListModel::HasSellablePriceRole).toBool();
    if (!priced) p.setPen(kRed);
    // The price takes the left half of the row; the stock chip is right-aligned on the same line.
    p.drawText(QRect(text.left(), secondTop, text.width() / 2, 24),
               Qt::AlignLeft | Qt::AlignVCenter,
               priced ? money::formatPoint(price) : invalidPriceText());
    const QColor stockColour = low ? kRed : kListGreen;
    QColor stockFill = stockColour;
    stockFill.setAlpha(28);
    const QString stockText = QString::number(stock) + QStringLiteral(" un.");
    const QFontMetrics cm(chipFont);
    // The width is worked out in advance so the chip can be right-aligned; the 2 spare pixels keep
    // the text from being elided.
    const int stockWidth = 8 + 14 + 4 + cm.horizontalAdvance(stockText) + 8 + 2;
    paintChip(p, QPoint(text.right() - stockWidth + 1, secondTop), stockText,
              icon(QStringLiteral("inventory_2"), stockColour, 14), stockFill, stockColour,
              chipFont, stockWidth);
}

// A page added to the catalogue shares its products with the one before:
// the same product at the same row is drawn the same. A reload brings new
// ones, drawn again.
const void* ProductCatalogView::rowIdentity(int row) const {
    // Returns null when the model is not a ProductListModel, so rows then have no identity.
    const auto* products = qobject_cast<const ProductListModel*>(model());
    return products ? &products->productAt(row) : nullptr;
}
