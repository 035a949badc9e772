#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "utils/text_form_exception.h"

// What a piece of work gave: its value, or the failure it threw. Callers
// that turn a failure into a message ("Erro ao <ação>: <detalhe>") or a
// console line read it here instead of catching: the text form to embed or
// log, and the kind, status and backend message to choose a message by.
template <typename T>
class Outcome {
public:
    static Outcome success(T value) {
        Outcome outcome;
        outcome.m_value.emplace(std::move(value));
        return outcome;
    }
    static Outcome failure(FailureReason reason) {
        Outcome outcome;
        outcome.m_reason = std::move(reason);
        return outcome;
    }
    // A failure of the caller's own, of kind Other.
    static Outcome failure(QString text) {
        FailureReason reason;
        reason.text = std::move(text);
        return failure(std::move(reason));
    }

    bool ok() const { return m_value.has_value(); }
    T& value() { return *m_value; }
    const T& value() const { return *m_value; }
    // The failure's text form; empty after a success.
    const QString& error() const { return m_reason.text; }
    // The failure; an empty one of kind Other after a success.
    const FailureReason& reason() const { return m_reason; }

private:
    std::optional<T> m_value;
    FailureReason m_reason;
};

template <>
class Outcome<void> {
public:
    static Outcome success() { return Outcome(); }
    static Outcome failure(FailureReason reason) {
        Outcome outcome;
        outcome.m_failed = true;
        outcome.m_reason = std::move(reason);
        return outcome;
    }
    static Outcome failure(QString text) {
        FailureReason reason;
        reason.text = std::move(text);
        return failure(std::move(reason));
    }

    bool ok() const { return !m_failed; }
    const QString& error() const { return m_reason.text; }
    const FailureReason& reason() const { return m_reason; }

private:
    bool m_failed = false;
    FailureReason m_reason;
};

// Runs `work` now and hands back its value or its failure.
template <typename Work>
auto attemptNow(Work&& work) -> Outcome<std::invoke_result_t<Work>> {
    using T = std::invoke_result_t<Work>;
    try {
        if constexpr (std::is_void_v<T>) {
            std::forward<Work>(work)();
            return Outcome<void>::success();
        } else {
            return Outcome<T>::success(std::forward<Work>(work)());
        }
    } catch (...) {
        return Outcome<T>::failure(failureOf(std::current_exception()));
    }
}

// Awaits `task` and hands back its value or its failure; never throws.
template <typename T>
QCoro::Task<Outcome<T>> attempt(QCoro::Task<T> task) {
    // No co_await or co_return inside the handler: the failure is read
    // there and handed back after it.
    FailureReason failure;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            co_return Outcome<void>::success();
        } else {
            co_return Outcome<T>::success(co_await task);
        }
    } catch (...) {
        failure = failureOf(std::current_exception());
    }
    co_return Outcome<T>::failure(std::move(failure));
}

// Runs a task nobody waits for; its failure only goes to the console, under `tag`.
void startDetached(QCoro::Task<> task, const QString& tag);
