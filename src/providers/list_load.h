#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// The load state of a list that arrives in pages, kept by the provider that
// owns the list: where the next page starts, whether one may follow, whether
// a load runs, why the last one failed, and which loads still count.
//
// Replies can arrive out of order (a refresh overtakes the page asked for
// before it), so every load takes a ticket when it starts and checks it after
// its await: a load that replaces the list starts a new generation, and the
// reply of any load begun in an older generation is stale and dropped.
//
// The offset is in the unit the list pages in (rows for an offset query,
// pages for a page number); a restart puts it back where it started. What a
// restart does to "has more" and the error differs from list to list, so the
// provider sets those itself.
class ListLoad {
public:
    // Names the generation a load began in.
    struct Ticket {
        quint64 generation = 0;
    };

    explicit ListLoad(int firstOffset = 0, bool hasMore = true, bool loading = false)
        : m_firstOffset(firstOffset),
          m_offset(firstOffset),
          m_hasMore(hasMore),
          m_loading(loading) {}

    // A load that replaces the list: every load begun before it is stale from
    // now on, and the offset goes back to the first page.
    Ticket restart() {
        ++m_generation;
        m_offset = m_firstOffset;
        m_loading = true;
        return Ticket{m_generation};
    }
    // A load that continues the list (the next page): stale once a load that
    // replaces the list starts after it.
    Ticket resume() {
        m_loading = true;
        return Ticket{m_generation};
    }
    // Makes every load begun so far stale without starting one: the list was
    // replaced by other means.
    void supersede() { ++m_generation; }
    // Whether the reply of the load holding `ticket` may still be applied.
    bool isCurrent(Ticket ticket) const { return ticket.generation == m_generation; }

    // The load ended (applied or failed); a stale one ends nothing.
    void finish() { m_loading = false; }
    // The load ended with `error`.
    void fail(const QString& error) {
        m_loading = false;
        m_error = error;
    }
    // Sets the error without ending the load.
    void setError(const QString& error) { m_error = error; }
    void clearError() { m_error.reset(); }

    void setOffset(int offset) { m_offset = offset; }
    void advance(int by) { m_offset += by; }
    void setHasMore(bool hasMore) { m_hasMore = hasMore; }
    void setLoading(bool loading) { m_loading = loading; }

    int offset() const { return m_offset; }
    bool hasMore() const { return m_hasMore; }
    bool isLoading() const { return m_loading; }
    // A next page may be asked for now: more exist and nothing loads.
    bool canLoadMore() const { return m_hasMore && !m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    bool hasFailed() const { return m_error.has_value(); }

private:
    quint64 m_generation = 0;
    int m_firstOffset;
    int m_offset;
    bool m_hasMore;
    bool m_loading;
    std::optional<QString> m_error;
};
