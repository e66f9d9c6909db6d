#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "toolkit_services/util/stream_subscription.h"

// A synchronous broadcast stream: add() delivers the value at once to every
// current listener, in the order they subscribed. Listeners may subscribe or
// cancel from inside a delivery; one that joins during a delivery gets only
// later values. A listener that throws keeps no later one from the value:
// add() rethrows the first error once every listener has had it.
// Single-threaded.
template <typename T>
class BroadcastStream {
public:
    using DataHandler = std::function<void(const T&)>;
    using DoneHandler = std::function<void()>;

    BroadcastStream() : _state(std::make_shared<State>()) {}
    BroadcastStream(const BroadcastStream&) = delete;
    BroadcastStream& operator=(const BroadcastStream&) = delete;

    // onFirstListener runs when the stream gains a listener while it has none,
    // inside listen(), with that listener's handler.
    void setOnFirstListener(std::function<void(const DataHandler&)> hook) {
        _state->onFirstListener = std::move(hook);
    }

    [[nodiscard]] StreamSubscription listen(DataHandler onData, DoneHandler onDone = {}) {
        auto state = _state;
        if (state->closed) {
            if (onDone) onDone();
            return {};
        }
        const bool first = state->activeCount() == 0;
        const std::uint64_t id = ++state->nextId;
        state->listeners.push_back({id, std::make_shared<DataHandler>(std::move(onData)),
                                    std::make_shared<DoneHandler>(std::move(onDone)), true});
        std::weak_ptr<State> weak = state;
        StreamSubscription subscription([weak, id] {
            if (auto s = weak.lock()) s->remove(id);
        });
        if (first && state->onFirstListener) {
            auto handler = state->find(id);
            if (handler) state->onFirstListener(*handler);
        }
        return subscription;
    }

    void add(const T& value) {
        auto state = _state;
        if (state->closed) return;
        const std::uint64_t lastId = state->nextId;
        // Snapshot: listeners that join during the delivery are skipped.
        std::vector<std::pair<std::uint64_t, std::shared_ptr<DataHandler>>> targets;
        for (const auto& l : state->listeners) {
            if (l.active && l.id <= lastId) targets.emplace_back(l.id, l.onData);
        }
        std::exception_ptr failure;
        for (const auto& [id, handler] : targets) {
            if (!state->isActive(id) || !*handler) continue;
            try {
                (*handler)(value);
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
        if (failure) std::rethrow_exception(failure);
    }

    void close() {
        auto state = _state;
        if (state->closed) return;
        state->closed = true;
        auto listeners = std::move(state->listeners);
        state->listeners.clear();
        for (const auto& l : listeners) {
            if (l.active && l.onDone && *l.onDone) (*l.onDone)();
        }
    }

    bool isClosed() const { return _state->closed; }
    bool hasListener() const { return _state->activeCount() > 0; }

private:
    struct Listener {
        std::uint64_t id;
        std::shared_ptr<DataHandler> onData;
        std::shared_ptr<DoneHandler> onDone;
        bool active;
    };
    struct State {
        std::vector<Listener> listeners;
        std::uint64_t nextId = 0;
        bool closed = false;
        std::function<void(const DataHandler&)> onFirstListener;

        std::size_t activeCount() const {
            std::size_t n = 0;
            for (const auto& l : listeners) n += l.active ? 1 : 0;
            return n;
        }
        bool isActive(std::uint64_t id) const {
            for (const auto& l : listeners) {
                if (l.id == id) return l.active;
            }
            return false;
        }
        std::shared_ptr<DataHandler> find(std::uint64_t id) const {
            for (const auto& l : listeners) {
                if (l.id == id && l.active) return l.onData;
            }
            return nullptr;
        }
        void remove(std::uint64_t id) {
            for (auto it = listeners.begin(); it != listeners.end(); ++it) {
                if (it->id == id) {
                    listeners.erase(it);
                    return;
                }
            }
        }
    };
    std::shared_ptr<State> _state;
};
