#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>

#include "providers/change_notifier.h"
#include "providers/list_load.h"

class CustomerListModel;
class CustomerService;
struct CustomerFilter;

// The customers section's list: the company's customers 20 at a time, the
// page last received, whether more follow, the load error, and the search
// sweep. The rows, the filter and the sort are the model's; listeners are
// notified at every change of the load state.
//
// The list, its search and its statistics cover every customer of the
// company, not only the pages a scroll brought: after each page the next is
// asked for, one after another, until the last arrives or one fails. A failed
// page halts the sweep until the search text changes, the user resumes it, a
// page arrives again or the list is loaded afresh.
//
// Only the newest load counts: a refresh drops the reply of any page asked
// for before it. No operation lets a failure escape: it is kept (while no
// customer is loaded) and announced through loadFailed().
class CustomersProvider : public ChangeNotifier {
    Q_OBJECT
public:
    explicit CustomersProvider(QObject* parent = nullptr);
    ~CustomersProvider() override;

    CustomerListModel* model() const { return m_model; }
    bool isLoading() const { return m_load.isLoading(); }
    bool hasMore() const { return m_load.hasMore(); }
    // The page last received; 1 before any.
    int currentPage() const { return m_load.offset(); }
    // The reply's "pagination"."total" when it gives one; -1 otherwise.
    qint64 totalCustomers() const { return m_totalCustomers; }
    // Why the list is empty, while the last load failed before any customer
    // arrived; empty otherwise.
    QString loadError() const { return m_load.error().value_or(QString()); }
    // When the rows shown arrived, if a load has failed since (ListLoad).
    std::optional<DateTime> keptSince() const { return m_load.keptSince(); }
    bool isSweepHalted() const { return m_sweepHalted; }
    // A search text is set and pages are still being read for it.
    bool isSearchingAllPages() const;
    // Every page has arrived: the loaded customers are all of the company's,
    // so figures over them are the company's.
    bool hasEveryCustomer() const;
    // A sale, a debt payment or a customer's new credit limit was saved since
    // the first page was last asked for: the figures shown may be out of date.
    bool salesChangedSinceLoad() const;

    // Loads the page last asked for; with `refresh`, page 1 afresh (also while
    // another load runs, whose reply is then dropped).
    QCoro::Task<> loadCustomers(bool refresh = false);
    // Loads the page after the last one received.
    QCoro::Task<> loadMoreCustomers();

    // A new search text: applied to the shown rows, and a new try of the
    // sweep after a failed page.
    void search(const CustomerFilter& filter);
    // A new debt filter or sort over the loaded customers.
    void setFilter(const CustomerFilter& filter);
    // Asks for the rest of the pages again after the sweep halted.
    void resumeSearch();

signals:
    // A load failed with `error` (the failure's text form).
    void loadFailed(const QString& error);

private:
    QCoro::Task<> requestPage(ListLoad::Ticket ticket, int page);
    void continueReading();

    std::unique_ptr<CustomerService> m_service;
    CustomerListModel* m_model;
    ListLoad m_load{1};
    qint64 m_totalCustomers = -1;
    bool m_sweepHalted = false;
    quint64 m_salesSeen = 0;
    quint64 m_customerChangesSeen = 0;
};
