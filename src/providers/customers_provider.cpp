#include "providers/customers_provider.h"

#include <QDebug>
#include <QPointer>

#include "providers/customer_changes.h"
#include "providers/customer_list_model.h"
#include "providers/sales_changes.h"
#include "services/api_service.h"
#include "services/customer_service.h"
#include "utils/app_exception.h"
#include "utils/json_type_error.h"
#include "utils/outcome.h"

namespace {

const char* kTag = "[CUSTOMERS_SCREEN]";

bool hasToken() {
    const std::optional<QString> token = ApiService::authToken();
    return token && !token->isEmpty();
}

}  // namespace

CustomersProvider::CustomersProvider(QObject* parent)
    : ChangeNotifier(parent),
      m_service(std::make_unique<CustomerService>()),
      m_model(new CustomerListModel(this)) {}

CustomersProvider::~CustomersProvider() = default;

bool CustomersProvider::isSearchingAllPages() const {
    return !m_model->filter().search.isEmpty() && m_load.hasMore() && !m_sweepHalted;
}

bool CustomersProvider::hasEveryCustomer() const {
    return !m_load.hasMore() && !m_load.isLoading() && !m_load.hasFailed();
}

bool CustomersProvider::salesChangedSinceLoad() const {
    return m_salesSeen != sales_changes::generation() ||
           m_customerChangesSeen != customer_changes::generation();
}

void CustomersProvider::continueReading() {
    // One page at a time, each after the last has arrived: the backend is
    // never asked for two at once, and the window keeps drawing between them.
    if (m_load.hasMore() && !m_sweepHalted && !m_load.isLoading())
        startDetached(loadMoreCustomers(), kTag);
}

QCoro::Task<> CustomersProvider::loadCustomers(bool refresh) {
    if (refresh) {
        m_sweepHalted = false;
        // Page 1 afresh: the reply of any page asked for before is dropped.
        // The customers shown stay until it arrives.
        const ListLoad::Ticket ticket = m_load.restart();
        co_await requestPage(ticket, ticket.offset);
        co_return;
    }
    if (m_load.isLoading()) co_return;
    const ListLoad::Ticket ticket = m_load.resume();
    co_await requestPage(ticket, ticket.offset);
}

QCoro::Task<> CustomersProvider::loadMoreCustomers() {
    if (m_load.isLoading()) co_return;
    // The page number moves on only once the page has arrived, so a failed
    // page is asked for again next time.
    const ListLoad::Ticket ticket = m_load.resume();
    co_await requestPage(ticket, ticket.offset + 1);
}

QCoro::Task<> CustomersProvider::requestPage(ListLoad::Ticket ticket, int page) {
    notifyListeners();

    // A first page reads every figure afresh, the sales made so far included.
    const quint64 salesSeen = sales_changes::generation();
    const quint64 customerChangesSeen = customer_changes::generation();
    QPointer<CustomersProvider> self(this);
    Outcome<CustomersPage> received = Outcome<CustomersPage>::failure(
        AppException::notSignedIn(QStringLiteral("Token não encontrado")).describe());
    if (hasToken()) received = co_await attempt(m_service->getCustomers(page));
    if (!self || !m_load.isCurrent(ticket)) co_return;

    m_load.finish();
    if (!received.ok()) {
        // Asking again at once would fail again: the sweep waits for the user.
        // The customers shown and the page they reach stay as they were.
        m_sweepHalted = true;
        if (m_model->loadedCount() == 0) m_load.fail(received.error());
        m_load.keepAfterFailure();
        notifyListeners();
        emit loadFailed(received.error());
        co_return;
    }
    const CustomersPage& reply = received.value();
    m_load.clearError();
    m_load.take(ticket, page);
    if (page == 1) {
        m_salesSeen = salesSeen;
        m_customerChangesSeen = customerChangesSeen;
        m_model->setCustomers(reply.customers);
    } else {
        m_model->appendCustomers(reply.customers);
    }
    const OrderedJson* totalPages =
        reply.pagination.isObject() ? reply.pagination.find(u"total_pages") : nullptr;
    if (!totalPages || !totalPages->isNumber()) {
        // The customers stay; without a page count the more flag stays as it was.
        notifyListeners();
        const QString failure =
            JsonTypeError(QStringLiteral("total_pages"),
                          totalPages ? totalPages->typeName() : QStringLiteral("Null"),
                          QStringLiteral("num"))
                .toString();
        m_sweepHalted = true;
        if (m_model->loadedCount() == 0) m_load.fail(failure);
        notifyListeners();
        emit loadFailed(failure);
        co_return;
    }
    m_load.setHasMore(double(page) < totalPages->toDouble());
    const OrderedJson* total = reply.pagination.find(u"total");
    m_totalCustomers = total && total->isNumber() ? qint64(total->toDouble()) : -1;
    m_sweepHalted = false;
    qDebug().noquote() << "👥" << kTag << "Página" << page << "recebida:" << reply.customers.size()
                       << "clientes; carregados:" << m_model->loadedCount();
    notifyListeners();
    continueReading();
}

void CustomersProvider::search(const CustomerFilter& filter) {
    // A new search text is a new try after a failed page.
    m_sweepHalted = false;
    m_model->setFilter(filter);
    notifyListeners();
    continueReading();
}

void CustomersProvider::setFilter(const CustomerFilter& filter) {
    m_model->setFilter(filter);
    notifyListeners();
}

void CustomersProvider::resumeSearch() {
    m_sweepHalted = false;
    notifyListeners();
    continueReading();
}
