#include "providers/stock_movements_provider.h"

#include <QDate>
#include <QDebug>
#include <QPointer>
#include <algorithm>

#include "providers/stock_movement_list_model.h"
#include "services/api_service.h"
#include "utils/app_exception.h"
#include "utils/detached_task.h"
#include "utils/failure_detail.h"
#include "utils/outcome.h"

namespace {

const QString kLoadFailed = QStringLiteral("Erro ao carregar movimentações");

std::optional<DateTime> dateFilter(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) return std::nullopt;
    return DateTime::local(date.year(), date.month(), date.day());
}

std::optional<QString> dateText(const std::optional<DateTime>& date) {
    if (!date) return std::nullopt;
    return date->toDateString();
}

// One page as read from the reply: the movements kept and how many came.
struct PageRead {
    QList<StockMovement> kept;
    qsizetype received = 0;
};

// Throws when a movement cannot be read: one bad record fails the page.
PageRead readPage(const OrderedJson& data) {
    PageRead page;
    const OrderedJson* list = data.find(u"movements");
    if (!list || list->isNull()) return page;
    const QList<OrderedJson> elements = envelope::objectList(*list);
    page.received = elements.size();
    for (const OrderedJson& element : elements) {
        StockMovement movement = StockMovement::fromJson(element);
        // Records without a type or a quantity say nothing the list could show.
        if (movement.movementType.isEmpty() || movement.quantity == 0) continue;
        page.kept.append(std::move(movement));
    }
    return page;
}

qint64 readTotal(const OrderedJson& data) {
    const OrderedJson* value = data.find(u"total");
    if (!value || value->isNull()) return 0;
    if (!value->isInteger())
        throw AppException(QStringLiteral("\"total\" não é um número inteiro"));
    return value->toInteger();
}

std::optional<OrderedJson> readStats(const OrderedJson& data) {
    const OrderedJson* value = data.find(u"stats");
    if (!value || value->isNull()) return std::nullopt;
    if (!value->isObject()) throw AppException(QStringLiteral("\"stats\" não é um objeto"));
    return *value;
}

}  // namespace

StockMovementsProvider::StockMovementsProvider(QObject* parent)
    : ChangeNotifier(parent), m_model(new StockMovementListModel(this)) {}

StockMovementsProvider::~StockMovementsProvider() = default;

const QList<StockMovement>& StockMovementsProvider::movements() const {
    return m_model->movements();
}

std::optional<QString> StockMovementsProvider::startDate() const {
    return dateText(m_startDate);
}
std::optional<QString> StockMovementsProvider::endDate() const {
    return dateText(m_endDate);
}

int StockMovementsProvider::offset() const {
    // The load state keeps where the next page starts.
    return std::max(0, m_load.offset() - kPageSize);
}

QCoro::Task<> StockMovementsProvider::loadMovements(bool refresh) {
    QPointer<StockMovementsProvider> self(this);  // the model may be gone when a reply comes
    // A refresh drops the reply of any page asked for before it; the
    // movements shown stay until its own reply is taken.
    const ListLoad::Ticket ticket = refresh ? m_load.restart() : m_load.resume();
    m_load.clearError();
    notifyListeners();
    const Outcome<OrderedJson> reply = co_await attempt(
        ApiService::getStockMovements(ticket.offset, m_movementType, m_startDate, m_endDate));
    if (!self || !m_load.isCurrent(ticket)) co_return;
    if (!reply.ok()) {
        m_load.fail(kLoadFailed + QStringLiteral(": ") + failureDetail(reply.reason()));
    } else if (!envelope::succeeded(reply.value())) {
        const QString message = envelope::message(reply.value(), QString());
        m_load.fail(message.isEmpty() ? kLoadFailed : message);
    } else if (_applyPage(ticket, reply.value(), refresh)) {
        m_load.finish();
    }
    notifyListeners();
}

bool StockMovementsProvider::_applyPage(ListLoad::Ticket ticket, const OrderedJson& reply,
                                        bool refresh) {
    const OrderedJson* found = reply.find(u"data");
    const OrderedJson data = found && found->isObject() ? *found : OrderedJson::object();
    const auto failed = [this](const QString& detail) {
        m_load.fail(kLoadFailed + QStringLiteral(": ") + detail);
        return false;
    };

    Outcome<PageRead> page = attemptNow([&data] { return readPage(data); });
    if (!page.ok()) return failed(failureDetail(page.reason()));
    if (refresh)
        m_model->setMovements(page.value().kept);
    else
        m_model->appendMovements(page.value().kept);
    // The backend counts the records it sent, dropped ones included: the
    // next page starts a whole page on.
    const int next = ticket.offset + kPageSize;
    m_load.take(ticket, next);

    // The page is in place before "total" and "stats" are read: a malformed
    // one is the load's error but the rows shown are this reply's, the
    // newest there are, never rows "kept" from an earlier one.
    const auto spoiled = [this](const QString& detail) {
        m_load.setError(kLoadFailed + QStringLiteral(": ") + detail);
        m_load.finish();
        return false;
    };
    const Outcome<qint64> total = attemptNow([&data] { return readTotal(data); });
    if (!total.ok()) {
        m_load.setHasMore(false);
        return spoiled(failureDetail(total.reason()));
    }
    m_total = total.value();
    m_load.setHasMore(page.value().received >= kPageSize && next < m_total);

    Outcome<std::optional<OrderedJson>> stats = attemptNow([&data] { return readStats(data); });
    if (!stats.ok()) return spoiled(failureDetail(stats.reason()));
    m_stats = std::move(stats.value());
    m_load.clearError();
    return true;
}

QCoro::Task<> StockMovementsProvider::loadMore() {
    if (!m_load.canLoadMore()) co_return;
    // The offset moves when the page arrives: a page that fails is asked
    // for again by the next loadMore, never skipped.
    co_await loadMovements(false);
}

void StockMovementsProvider::_reload() {
    // The movements shown belong to the filters just changed: they go at
    // once, with their paging.
    m_load.reset();
    m_load.setHasMore(false);
    m_model->setMovements({});
    runDetached(loadMovements(true), QStringLiteral("❌ ") + kLoadFailed + QStringLiteral(":"));
}

void StockMovementsProvider::filterByMovementType(std::optional<QString> type) {
    m_movementType = std::move(type);
    notifyListeners();
    _reload();
}

void StockMovementsProvider::setStartDate(const QString& date) {
    m_startDate = dateFilter(date);
    notifyListeners();
    _reload();
}

void StockMovementsProvider::setEndDate(const QString& date) {
    m_endDate = dateFilter(date);
    notifyListeners();
    _reload();
}

void StockMovementsProvider::clearFilters() {
    m_movementType.reset();
    m_startDate.reset();
    m_endDate.reset();
    _reload();
}
