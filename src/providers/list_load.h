#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

#include "utils/date_time.h"

// The load state of a list that arrives in pages, kept by the provider that
// owns the list: where the next page starts, whether one may follow, whether
// a load runs, why the last one failed, and which loads still count.
//
// Replies can arrive out of order (a refresh overtakes the page asked for
// before it), so every load takes a ticket when it starts and checks it after
// its await: a load that replaces the list starts a new generation, and the
// reply of any load begun in an older generation is stale and dropped.
//
// The offset always belongs to the rows on screen: it moves only when a
// reply is taken (take()), never when a load starts. A load that fails or is
// overtaken leaves the list and its offset as they were, so the next page
// asks for the rows after those shown, never for the first page again.
//
// The offset is in the unit the list pages in (rows for an offset query,
// pages for a page number). What a reply does to "has more" and the error
// differs from list to list, so the provider sets those itself.
//
// A load that fails keeps the rows shown, so they can be older than the
// seller thinks (stock after a sale, a customer's debt). The load keeps when
// those rows last arrived, and says, until the next reply is taken, that a
// load since has failed: the screen tells the seller the rows are as of then.
class ListLoad {
public:
    // Names the generation a load began in and where it asks from.
    struct Ticket {
        quint64 generation = 0;
        // The first page for a load that replaces the list; the offset of
        // the rows shown when it began for one that continues them.
        int offset = 0;
    };

    explicit ListLoad(int firstOffset = 0, bool hasMore = true, bool loading = false)
        : m_firstOffset(firstOffset),
          m_offset(firstOffset),
          m_hasMore(hasMore),
          m_loading(loading) {}

    // A load that replaces the list: every load begun before it is stale
    // from now on, whether it replaces the list or continues it. It asks
    // from the first page; the offset stays until its reply is taken.
    Ticket restart() {
        ++m_generation;
        m_loading = true;
        return Ticket{m_generation, m_firstOffset};
    }
    // A load that continues the list (the next page): stale once a load that
    // replaces the list starts after it.
    Ticket resume() {
        m_loading = true;
        return Ticket{m_generation, m_offset};
    }
    // Makes every load begun so far stale without starting one: the list was
    // replaced by other means.
    void supersede() { ++m_generation; }
    // The list was emptied by other means (a session ended, a filter that
    // makes the shown rows wrong): every load begun so far is stale, the
    // offset is back at the first page and nothing loads.
    void reset() {
        supersede();
        m_offset = m_firstOffset;
        m_loading = false;
        m_takenAt.reset();
        m_keptAfterFailure = false;
    }
    // Whether the reply of the load holding `ticket` may still be applied.
    bool isCurrent(Ticket ticket) const { return ticket.generation == m_generation; }

    // The reply of the load holding `ticket` was taken into the list: the
    // offset becomes `offset`, where the next page starts. A stale reply is
    // never taken. The provider ends the load (finish()) when its list has
    // taken in all of the reply.
    void take(Ticket ticket, int offset) {
        Q_ASSERT(isCurrent(ticket));
        if (!isCurrent(ticket)) return;
        m_offset = offset;
        m_takenAt = DateTime::now();
        m_keptAfterFailure = false;
    }

    // The load ended; a stale one ends nothing.
    void finish() { m_loading = false; }
    // The load ended with `error`; the list and its offset stay.
    void fail(const QString& error) {
        m_loading = false;
        m_error = error;
        m_keptAfterFailure = true;
    }
    // Sets the error without ending the load (nor saying a load failed: the
    // error can be another request's).
    void setError(const QString& error) { m_error = error; }
    // A load failed and the rows shown stay (fail() says so by itself).
    void keepAfterFailure() { m_keptAfterFailure = true; }
    void clearError() { m_error.reset(); }

    void setHasMore(bool hasMore) { m_hasMore = hasMore; }
    void setLoading(bool loading) { m_loading = loading; }

    int firstOffset() const { return m_firstOffset; }
    int offset() const { return m_offset; }
    bool hasMore() const { return m_hasMore; }
    bool isLoading() const { return m_loading; }
    // A next page may be asked for now: more exist and nothing loads.
    bool canLoadMore() const { return m_hasMore && !m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    bool hasFailed() const { return m_error.has_value(); }
    // When the rows shown arrived (local time), if a load has failed since
    // and left them in place; none while they are the newest the backend
    // gave, or before any arrived. A retry under way changes nothing: only
    // a reply taken does.
    std::optional<DateTime> keptSince() const {
        return m_keptAfterFailure ? m_takenAt : std::nullopt;
    }

private:
    quint64 m_generation = 0;
    int m_firstOffset;
    int m_offset;
    bool m_hasMore;
    bool m_loading;
    std::optional<QString> m_error;
    std::optional<DateTime> m_takenAt;
    bool m_keptAfterFailure = false;
};

// What a list says above the rows a failed load left in place: "Não foi
// possível atualizar — mostrando os dados de 14:32." (the day as well when
// they are from another day than `now`).
QString keptRowsText(const DateTime& since, const DateTime& now = DateTime::now());
