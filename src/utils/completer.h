#pragma once

#include <qcoro/qcorotask.h>
#include <coroutine>
#include <memory>
#include <optional>

// Resumes `waiter` from the event loop. A resumption still queued when the
// application object goes is made then: the loop will not run again, and a
// coroutine left suspended would keep its frame, and all it holds, for ever.
void resumeFromEventLoop(std::coroutine_handle<> waiter);

// A one-shot result that a coroutine can await: sheets, dialogs and pushed
// pages complete it when they close. The waiter is resumed from the event
// loop, never inside complete(), so the closing widget finishes its own
// handler before the awaiting screen goes on.
template <typename T>
class Completer {
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };

public:
    Completer() : m_state(std::make_shared<State>()) {}

    bool isCompleted() const { return m_state->value.has_value(); }

    void complete(T value) {
        if (m_state->value) return;
        m_state->value = std::move(value);
        if (auto handle = std::exchange(m_state->waiter, {})) resumeFromEventLoop(handle);
    }

    QCoro::Task<T> future() const {
        const std::shared_ptr<State> state = m_state;
        // The awaiter holds a plain pointer: GCC 12 can destroy a temporary
        // awaiter twice, which must not touch a reference count.
        co_await Awaiter{state.get()};
        co_return *state->value;
    }

private:
    struct Awaiter {
        State* state;
        bool await_ready() const noexcept { return state->value.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
        void await_resume() const noexcept {}
    };

    std::shared_ptr<State> m_state;
};
