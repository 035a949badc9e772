#include <QPointer>

#include "providers/stock_movements_provider.h"

#include <QDate>
#include <QDebug>

#include "services/api_service.h"
#include "utils/app_exception.h"
#include "utils/outcome.h"

namespace {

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

QCoro::Task<> runDetached(QCoro::Task<> task) {
    const Outcome<void> loaded = co_await attempt(std::move(task));
    if (!loaded.ok()) qWarning().noquote() << "❌ Erro ao carregar movimentações:" << loaded.error();
}

}  // namespace

StockMovementsProvider::StockMovementsProvider(QObject* parent) : ChangeNotifier(parent) {}

std::optional<QString> StockMovementsProvider::startDate() const { return dateText(m_startDate); }
std::optional<QString> StockMovementsProvider::endDate() const { return dateText(m_endDate); }

QCoro::Task<> StockMovementsProvider::loadMovements(bool refresh) {
    QPointer<StockMovementsProvider> self(this);  // the model may be gone when a reply comes
    if (refresh) {
        m_offset = 0;
        m_movements.clear();
    }
    m_isLoading = true;
    m_error.reset();
    notifyListeners();
    try {
        const OrderedJson reply = co_await ApiService::getStockMovements(
            m_offset, m_movementType, m_startDate, m_endDate);
        if (!self) co_return;
        if (envelope::succeeded(reply)) {
            const OrderedJson* found = reply.find(u"data");
            const OrderedJson data = found && found->isObject() ? *found : OrderedJson::object();
            QList<StockMovement> page;
            if (const OrderedJson* list = data.find(u"movements")) {
                for (const OrderedJson& element : envelope::objectList(*list)) {
                    StockMovement movement = StockMovement::fromJson(element);
                    if (movement.movementType.isEmpty() || movement.quantity == 0) continue;
                    page.append(std::move(movement));
                }
            }
            qint64 total = 0;
            if (const OrderedJson* value = data.find(u"total"); value && !value->isNull()) {
                if (!value->isInteger()) throw AppException(QStringLiteral("total inválido"));
                total = value->toInteger();
            }
            std::optional<OrderedJson> stats;
            if (const OrderedJson* value = data.find(u"stats"); value && !value->isNull()) {
                if (!value->isObject()) throw AppException(QStringLiteral("stats inválido"));
                stats = *value;
            }
            if (refresh)
                m_movements = std::move(page);
            else
                m_movements.append(page);
            m_total = total;
            m_stats = std::move(stats);
            m_error.reset();
        } else {
            const QString message = reply.value(u"message").toString();
            m_error = message.isEmpty() ? QStringLiteral("Erro ao carregar movimentações") : message;
        }
    } catch (...) {
        if (!self) co_return;
        m_error = QStringLiteral("Erro ao carregar movimentações: ") +
                  exceptionText(std::current_exception());
    }
    m_isLoading = false;
    notifyListeners();
}

QCoro::Task<> StockMovementsProvider::loadMore() {
    QPointer<StockMovementsProvider> self(this);  // the model may be gone when a reply comes
    if (m_isLoading || m_movements.size() >= m_total) co_return;
    m_offset += kPageSize;
    co_await loadMovements(false);
}

void StockMovementsProvider::_reload() {
    auto running = runDetached(loadMovements(true));
    Q_UNUSED(running);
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
