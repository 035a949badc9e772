#include "screens/products/product_catalog_view.h"

#include "services/product_image_cache.h"
#include "widgets/product_image.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>

#include "providers/product_list_model.h"
#include "services/product_image_cache.h"
#include "utils/money.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/product_image.h"

namespace {

const QColor kGreen(0x00, 0xC8, 0x53);
const QColor kDarkGreen(0x1B, 0x5E, 0x20);
const QColor kListGreen(0x2E, 0x7D, 0x32);
const QColor kRed(0xE5, 0x39, 0x35);
const QColor kBlue(0x19, 0x76, 0xD2);
const QColor kGrey(0x75, 0x75, 0x75);
const QColor kPictureGrey(0xF5, 0xF5, 0xF5);
const QColor kPlaceholderBox(0xE8, 0xE8, 0xE8);
const QColor kText(0x21, 0x21, 0x21);

constexpr int kGridMargin = 20;
constexpr int kGridSpacing = 16;
constexpr int kListMargin = 16;
// Room for a name of two lines, the price row below it and the 70-pixel
// picture, 12 pixels inside the card.
constexpr int kListTextHeight = 2 * 24 + 8 + 24;
constexpr int kListRowHeight = std::max(70, kListTextHeight) + 2 * 12;
constexpr int kListSpacing = 12;
constexpr int kListLoadMoreHeight = 16 + 40 + 16;

QFont fontOf(const QFont& base, int pixelSize, int weight = QFont::Normal) {
    QFont f = base;
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    return f;
}

// A soft shadow under a rounded shape: a few widening translucent outlines.
void paintShadow(QPainter& p, const QRectF& rect, qreal radius, int depth) {
    p.setPen(Qt::NoPen);
    for (int i = depth; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 6));
        p.drawRoundedRect(rect.adjusted(-i, -i + 2, i, i + 2), radius + i, radius + i);
    }
}

// `text` on at most two lines of `width`: broken at the last space that
// fits, the second line cut with an ellipsis to `secondWidth`.
std::pair<QString, QString> twoLines(const QString& text, const QFontMetrics& fm, int width,
                                     int secondWidth) {
    if (fm.horizontalAdvance(text) <= width) return {text, QString()};
    int cut = int(text.size());
    while (cut > 0 && fm.horizontalAdvance(text.left(cut)) > width) --cut;
    const int space = int(text.left(cut).lastIndexOf(QLatin1Char(' ')));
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
    const int available = std::max(0, maxWidth - 2 * padding - iconSize - gap);
    // A chip sized to the text's whole-pixel advance holds the text whole;
    // eliding by the finer width cut "MER-001" to "MER-0…" in its own chip.
    const QString shown =
        fm.horizontalAdvance(text) <= available ? text : fm.elidedText(text, Qt::ElideRight, available);
    const int width = std::min(maxWidth, 2 * padding + iconSize + gap + fm.horizontalAdvance(shown));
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
    p.drawText(QRect(x, box.top(), box.right() - x - padding + 1, box.height()),
               Qt::AlignVCenter | Qt::AlignLeft, shown);
    return width;
}

}  // namespace

ProductCatalogView::ProductCatalogView(QWidget* parent)
    : QAbstractScrollArea(parent),
      m_loadMore(new QPushButton(viewport())),
      m_loadMoreSpinner(new CircularProgressIndicator(16, 2, Qt::white, m_loadMore)) {
    setObjectName(QStringLiteral("productCatalogView"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QAbstractScrollArea { background: transparent; }"));
    verticalScrollBar()->setSingleStep(40);
    // A picture that arrives repaints the cards on show.
    connect(&ProductImageCache::instance(), &ProductImageCache::finished, viewport(),
            qOverload<>(&QWidget::update));

    m_loadMore->setObjectName(QStringLiteral("loadMoreButton"));
    m_loadMore->setCursor(Qt::PointingHandCursor);
    m_loadMore->setIconSize(QSize(18, 18));
    m_loadMore->setMinimumHeight(40);
    m_loadMore->setStyleSheet(QStringLiteral(
        "QPushButton { background: #00C853; color: white; border: none; border-radius: 8px;"
        " padding: 8px 20px; font-weight: 600; font-size: 14px; }"
        "QPushButton:focus { border: 2px solid #1B5E20; }"
        "QPushButton:disabled { background: #80E0A9; color: white; }"));
    m_loadMoreSpinner->hide();
    m_loadMore->hide();
    connect(m_loadMore, &QPushButton::clicked, this, &ProductCatalogView::loadMoreRequested);
    setMode(Mode::Grid);
}

void ProductCatalogView::setModel(QAbstractItemModel* model) {
    if (m_model) disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model) {
        auto refresh = [this] {
            m_current = std::min(m_current, cellCount() - 1);
            m_hover = -1;
            updateGeometries();
            viewport()->update();
        };
        connect(m_model, &QAbstractItemModel::modelReset, this, refresh);
        connect(m_model, &QAbstractItemModel::rowsInserted, this, refresh);
        connect(m_model, &QAbstractItemModel::rowsRemoved, this, refresh);
        connect(m_model, &QAbstractItemModel::dataChanged, viewport(),
                qOverload<>(&QWidget::update));
    }
    updateGeometries();
    viewport()->update();
}

void ProductCatalogView::setMode(Mode mode) {
    m_mode = mode;
    if (mode == Mode::Grid) {
        m_loadMore->setText(QStringLiteral("Carregar mais"));
    } else {
        m_loadMore->setText(QStringLiteral("Carregar mais produtos"));
    }
    setLoadMoreBusy(!m_loadMore->isEnabled());
    verticalScrollBar()->setValue(0);
    updateGeometries();
    viewport()->update();
}

void ProductCatalogView::setLoadMoreVisible(bool visible) {
    if (m_loadMoreVisible == visible) return;
    m_loadMoreVisible = visible;
    updateGeometries();
    viewport()->update();
}

void ProductCatalogView::setLoadMoreBusy(bool busy) {
    m_loadMore->setEnabled(!busy);
    m_loadMore->setIcon(busy ? QIcon() : AppIcons::icon(QStringLiteral("add"), Qt::white, 18));
    m_loadMoreSpinner->setVisible(busy);
    m_loadMoreSpinner->move(16, (m_loadMore->height() - m_loadMoreSpinner->height()) / 2);
}

int ProductCatalogView::columnsForWidth(int width) {
    if (width > 2000) return 7;
    if (width > 1700) return 6;
    if (width > 1400) return 5;
    if (width > 1100) return 4;
    if (width > 800) return 3;
    return 2;
}

int ProductCatalogView::columnCount() const { return layoutFor(viewport()->width()).columns; }

int ProductCatalogView::cellCount() const {
    const int rows = m_model ? m_model->rowCount() : 0;
    return rows + (m_loadMoreVisible ? 1 : 0);
}

ProductCatalogView::Layout ProductCatalogView::layoutFor(int width) const {
    Layout l;
    if (m_mode == Mode::Grid) {
        // The width the grid is given includes the scroll bar's strip.
        l.columns = columnsForWidth(width + (verticalScrollBar()->isVisible()
                                                 ? verticalScrollBar()->width()
                                                 : 0));
        l.margin = kGridMargin;
        l.spacing = kGridSpacing;
        l.cellWidth =
            std::max(1, (width - 2 * kGridMargin - (l.columns - 1) * kGridSpacing) / l.columns);
        l.cellHeight = int(l.cellWidth / 0.75);
    } else {
        l.columns = 1;
        l.margin = kListMargin;
        l.spacing = kListSpacing;
        l.cellWidth = std::max(1, width - 2 * kListMargin);
        l.cellHeight = kListRowHeight;
    }
    return l;
}

QRect ProductCatalogView::contentRect(int index) const {
    const Layout l = layoutFor(viewport()->width());
    const int row = index / l.columns;
    const int column = index % l.columns;
    const int x = l.margin + column * (l.cellWidth + l.spacing);
    const int y = l.margin + row * (l.cellHeight + l.spacing);
    int height = l.cellHeight;
    if (m_mode == Mode::List && m_loadMoreVisible && index == cellCount() - 1)
        height = kListLoadMoreHeight;
    return QRect(x, y, l.cellWidth, height);
}

QRect ProductCatalogView::cellRect(int index) const {
    return contentRect(index).translated(0, -verticalScrollBar()->value());
}

int ProductCatalogView::indexAt(const QPoint& pos) const {
    const Layout l = layoutFor(viewport()->width());
    const int y = pos.y() + verticalScrollBar()->value() - l.margin;
    const int x = pos.x() - l.margin;
    if (x < 0 || y < 0) return -1;
    const int column = x / (l.cellWidth + l.spacing);
    const int row = y / (l.cellHeight + l.spacing);
    if (column >= l.columns) return -1;
    const int index = row * l.columns + column;
    if (index >= cellCount()) return -1;
    return contentRect(index).contains(pos.x(), pos.y() + verticalScrollBar()->value()) ? index
                                                                                         : -1;
}

void ProductCatalogView::updateGeometries() {
    const int count = cellCount();
    int contentHeight = 0;
    if (count > 0) {
        const QRect last = contentRect(count - 1);
        contentHeight = last.bottom() + 1 + layoutFor(viewport()->width()).margin;
    }
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, contentHeight - viewport()->height()));
    placeLoadMore();
}

void ProductCatalogView::placeLoadMore() {
    if (!m_loadMoreVisible) {
        m_loadMore->hide();
        return;
    }
    const QRect cell = cellRect(cellCount() - 1);
    m_loadMore->adjustSize();
    const QSize size(std::min(cell.width() - 16, m_loadMore->sizeHint().width() + 8), 40);
    m_loadMore->resize(size);
    m_loadMore->move(cell.center().x() - size.width() / 2, cell.center().y() - size.height() / 2);
    m_loadMoreSpinner->move(16, (size.height() - m_loadMoreSpinner->height()) / 2);
    m_loadMore->setVisible(cell.intersects(viewport()->rect()) || m_loadMore->hasFocus());
}

void ProductCatalogView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateGeometries();
}

void ProductCatalogView::scrollContentsBy(int, int) {
    placeLoadMore();
    viewport()->update();
}

const QPixmap& ProductCatalogView::icon(const QString& name, const QColor& colour, int size) {
    const QString key = name + QLatin1Char('|') + colour.name() + QLatin1Char('|') +
                        QString::number(size);
    auto it = m_icons.find(key);
    if (it == m_icons.end())
        it = m_icons.insert(key, AppIcons::pixmap(name, colour, size, devicePixelRatioF()));
    return *it;
}

void ProductCatalogView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const int rows = m_model ? m_model->rowCount() : 0;
    if (m_mode == Mode::Grid && m_loadMoreVisible) {
        // The grid's "Carregar mais" sits on a card of its own, like a product.
        const QRect rect = cellRect(cellCount() - 1);
        if (rect.intersects(viewport()->rect())) {
            paintShadow(p, rect, 20, 4);
            QPainterPath card;
            card.addRoundedRect(rect, 20, 20);
            p.fillPath(card, Qt::white);
        }
    }
    if (rows == 0) return;
    const Layout l = layoutFor(viewport()->width());
    const int top = verticalScrollBar()->value();
    const int pitch = l.cellHeight + l.spacing;
    const int firstLine = std::max(0, (top - l.margin) / pitch);
    const int lastLine = (top + viewport()->height() - l.margin) / pitch;
    const int first = firstLine * l.columns;
    const int last = std::min(rows - 1, (lastLine + 1) * l.columns - 1);
    for (int row = first; row <= last; ++row) {
        const QRect rect = cellRect(row);
        const bool highlighted = row == m_hover || (row == m_current && hasFocus());
        if (m_mode == Mode::Grid)
            paintCard(p, rect, row, highlighted);
        else
            paintRow(p, rect, row, highlighted);
        if (row == m_current && hasFocus()) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(kGreen, 2));
            const qreal radius = m_mode == Mode::Grid ? 20 : 12;
            p.drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), radius, radius);
        }
    }
}

void ProductCatalogView::paintCard(QPainter& p, const QRect& rect, int row, bool highlighted) {
    const QModelIndex index = m_model->index(row, 0);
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
    upperPath.addRoundedRect(upper.adjusted(0, 0, 0, 20), 20, 20);
    QPainterPath clip;
    clip.addRect(upper);
    p.fillPath(upperPath.intersected(clip), kPictureGrey);
    const int pictureSize = std::min({180, upper.width() - 24, upper.height() - 24});
    const std::optional<QImage> photo =
        productPictureFor(index.data(ProductListModel::PhotoPathRole).toString());
    if (photo && pictureSize > 8) {
        const QRect box(upper.center() - QPoint(pictureSize / 2, pictureSize / 2), QSize(pictureSize, pictureSize));
        paintCoverImage(p, box, *photo, 8);
    } else if (pictureSize > 8) {
        // The picture's placeholder: a plain light box of the picture's size
        // holding a grey box icon of the usual size.
        const QRect box(upper.center() - QPoint(pictureSize / 2, pictureSize / 2),
                        QSize(pictureSize, pictureSize));
        QPainterPath boxPath;
        boxPath.addRoundedRect(box, 8, 8);
        p.fillPath(boxPath, kPlaceholderBox);
        const QPixmap& picture = icon(QStringLiteral("inventory_2"), QColor(0x9E, 0x9E, 0x9E), 24);
        const QSize shown = picture.deviceIndependentSize().toSize();
        p.drawPixmap(QRect(box.center() - QPoint(shown.width() / 2, shown.height() / 2) + QPoint(1, 1),
                           shown),
                     picture);
    }
    const QFont chipFont = fontOf(font(), 12, QFont::DemiBold);
    if (!sku.isNull() && !sku.toString().isEmpty())
        paintChip(p, upper.topLeft() + QPoint(12, 12), QStringLiteral("#") + sku.toString(),
                  QPixmap(), Qt::white, kText, chipFont, upper.width() / 2 - 12);
    if (low) {
        const QFontMetrics fm(chipFont);
        const int width = 8 + 14 + 4 + fm.horizontalAdvance(QStringLiteral("Baixo")) + 8 + 2;
        paintChip(p, QPoint(upper.right() - 12 - width + 1, upper.top() + 12),
                  QStringLiteral("Baixo"), icon(QStringLiteral("warning"), Qt::white, 14), kRed,
                  Qt::white, chipFont, width);
    }

    // Lower three eighths, 16 inside: name, price, chips.
    const QRect lower = QRect(rect.left(), upper.bottom() + 1, rect.width(),
                              rect.height() - upperHeight)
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

    const int chipsTop = lower.bottom() - 24 + 1;
    const QFont priceFont = fontOf(font(), 22, QFont::Bold);
    const QFont currencyFont = fontOf(font(), 13, QFont::DemiBold);
    const QFontMetrics priceMetrics(priceFont);
    const int priceBaseline = chipsTop - 12 - priceMetrics.descent();
    p.setPen(kDarkGreen);
    p.setFont(currencyFont);
    p.drawText(QPoint(lower.left(), priceBaseline), QStringLiteral("R$"));
    const int currencyWidth = QFontMetrics(currencyFont).horizontalAdvance(QStringLiteral("R$ "));
    p.setFont(priceFont);
    p.drawText(QPoint(lower.left() + currencyWidth, priceBaseline),
               priceMetrics.elidedText(money::formatDecimal(price), Qt::ElideRight,
                                       lower.width() - currencyWidth));

    const QColor stockColour = low ? kRed : kBlue;
    QColor stockFill = stockColour;
    stockFill.setAlpha(28);
    const int stockWidth =
        paintChip(p, QPoint(lower.left(), chipsTop), QString::number(stock),
                  icon(QStringLiteral("inventory_2"), stockColour, 14), stockFill, stockColour,
                  chipFont, lower.width());
    if (!location.isEmpty()) {
        QColor locationFill = kListGreen;
        locationFill.setAlpha(28);
        paintChip(p, QPoint(lower.left() + stockWidth + 6, chipsTop), location,
                  icon(QStringLiteral("place"), kListGreen, 14), locationFill, kListGreen,
                  chipFont, lower.width() - stockWidth - 6);
    }
}

void ProductCatalogView::paintRow(QPainter& p, const QRect& rect, int row, bool highlighted) {
    const QModelIndex index = m_model->index(row, 0);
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
    const QRect picture(QPoint(inner.left(), inner.top() + (inner.height() - 70) / 2), QSize(70, 70));
    QPainterPath pictureBox;
    pictureBox.addRoundedRect(picture, 8, 8);
    p.fillPath(pictureBox, kPictureGrey);
    if (const std::optional<QImage> photo =
            productPictureFor(index.data(ProductListModel::PhotoPathRole).toString())) {
        paintCoverImage(p, picture, *photo, 8);
    } else {
        const QPixmap& placeholder = icon(QStringLiteral("inventory_2"), QColor(0xBD, 0xBD, 0xBD), 32);
        p.drawPixmap(QRect(picture.center() - QPoint(15, 15), QSize(32, 32)), placeholder);
    }

    const QRect text(picture.right() + 1 + 12, inner.top(), inner.right() - picture.right() - 12,
                     inner.height());
    const QFont chipFont = fontOf(font(), 11, QFont::DemiBold);
    const QFont nameFont = fontOf(font(), 15, QFont::Bold);
    const QFontMetrics nameMetrics(nameFont);
    int skuWidth = 0;
    if (hasSku) {
        const QFontMetrics cm(chipFont);
        skuWidth = std::min(text.width() / 3, 16 + cm.horizontalAdvance(sku)) + 8;
    }
    // The name on at most two lines, the SKU chip after its last word; the
    // name and price block sits in the middle of the row.
    const int nameWidth = std::max(0, text.width());
    const auto [firstLine, secondLine] = twoLines(name, nameMetrics, nameWidth, nameWidth - skuWidth);
    // A chip that does not fit after a one-line name takes the second line.
    const bool secondLineUsed = !secondLine.isEmpty() ||
                              nameMetrics.horizontalAdvance(firstLine) + skuWidth > nameWidth;
    const int nameLines = secondLineUsed ? 2 : 1;
    const int lineHeight = std::max(nameMetrics.height(), 24);
    const int blockHeight = nameLines * lineHeight + 8 + 24;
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
        const int chipLeft = last.isEmpty() ? 0 : nameMetrics.horizontalAdvance(last) + 8;
        paintChip(p, QPoint(text.left() + chipLeft, lineTop + (lineHeight - 24) / 2), sku,
                  QPixmap(), fill, kListGreen, chipFont, skuWidth - 8);
    }

    const QFont priceFont = fontOf(font(), 16, QFont::Bold);
    const int secondTop = nameTop + nameLines * lineHeight + 8;
    p.setFont(priceFont);
    p.setPen(kListGreen);
    p.drawText(QRect(text.left(), secondTop, text.width() / 2, 24),
               Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("R$ ") + money::formatDecimal(price));
    const QColor stockColour = low ? kRed : kListGreen;
    QColor stockFill = stockColour;
    stockFill.setAlpha(28);
    const QString stockText = QString::number(stock) + QStringLiteral(" un.");
    const QFontMetrics cm(chipFont);
    const int stockWidth = 8 + 14 + 4 + cm.horizontalAdvance(stockText) + 8 + 2;
    paintChip(p, QPoint(text.right() - stockWidth + 1, secondTop), stockText,
              icon(QStringLiteral("inventory_2"), stockColour, 14), stockFill, stockColour,
              chipFont, stockWidth);
}

void ProductCatalogView::mouseMoveEvent(QMouseEvent* event) {
    const int index = indexAt(event->position().toPoint());
    const int rows = m_model ? m_model->rowCount() : 0;
    const int hover = index < rows ? index : -1;
    if (hover != m_hover) {
        m_hover = hover;
        viewport()->setCursor(hover >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        viewport()->update();
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void ProductCatalogView::leaveEvent(QEvent* event) {
    m_hover = -1;
    viewport()->update();
    QAbstractScrollArea::leaveEvent(event);
}

void ProductCatalogView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
    const int index = indexAt(event->position().toPoint());
    const int rows = m_model ? m_model->rowCount() : 0;
    if (index >= 0 && index < rows) {
        m_current = index;
        viewport()->update();
        emit productActivated(index);
    }
}

void ProductCatalogView::setCurrent(int index) {
    const int rows = m_model ? m_model->rowCount() : 0;
    if (rows == 0) return;
    m_current = std::clamp(index, 0, rows - 1);
    ensureVisible(m_current);
    viewport()->update();
}

void ProductCatalogView::ensureVisible(int index) {
    const QRect rect = contentRect(index);
    QScrollBar* bar = verticalScrollBar();
    const int margin = layoutFor(viewport()->width()).margin;
    if (rect.top() - margin < bar->value())
        bar->setValue(rect.top() - margin);
    else if (rect.bottom() + margin > bar->value() + viewport()->height())
        bar->setValue(rect.bottom() + margin - viewport()->height() + 1);
}

void ProductCatalogView::keyPressEvent(QKeyEvent* event) {
    const int columns = layoutFor(viewport()->width()).columns;
    const int perPage = std::max(1, viewport()->height() /
                                        (layoutFor(viewport()->width()).cellHeight + 1)) *
                        columns;
    const int current = std::max(0, m_current);
    switch (event->key()) {
        case Qt::Key_Right:
            setCurrent(m_current < 0 ? 0 : current + 1);
            return;
        case Qt::Key_Left:
            setCurrent(current - 1);
            return;
        case Qt::Key_Down:
            setCurrent(m_current < 0 ? 0 : current + columns);
            return;
        case Qt::Key_Up:
            setCurrent(current - columns);
            return;
        case Qt::Key_PageDown:
            setCurrent(current + perPage);
            return;
        case Qt::Key_PageUp:
            setCurrent(current - perPage);
            return;
        case Qt::Key_Home:
            setCurrent(0);
            return;
        case Qt::Key_End:
            setCurrent(m_model ? m_model->rowCount() - 1 : 0);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (m_model && m_current >= 0 && m_current < m_model->rowCount()) {
                emit productActivated(m_current);
                return;
            }
            break;
        default:
            break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void ProductCatalogView::focusInEvent(QFocusEvent* event) {
    if (m_current < 0 && m_model && m_model->rowCount() > 0) m_current = 0;
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void ProductCatalogView::focusOutEvent(QFocusEvent* event) {
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}
