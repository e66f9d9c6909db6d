#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "toolkit_services/util/stream_subscription.h"

// A synchronous broadcast stream: add() delivers the value at once to every
// current listener, in the order they subscribed. Listeners may subscribe or
// cancel from inside a delivery; one that joins during a delivery gets only
// later values. A listener that throws keeps no later one from the value:
// add() rethrows the first error once every listener has had it.
// Subscribing, cancelling and each delivery to a listener take logarithmic
// time, so a stream with tens of thousands of listeners stays quick.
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
        state->listeners.emplace(id, Listener{std::make_shared<DataHandler>(std::move(onData)),
                                              std::make_shared<DoneHandler>(std::move(onDone))});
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
        targets.reserve(state->listeners.size());
        for (const auto& [id, l] : state->listeners) {
            if (id > lastId) break;
            targets.emplace_back(id, l.onData);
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
        for (const auto& [id, l] : listeners) {
            if (l.onDone && *l.onDone) (*l.onDone)();
        }
    }

    bool isClosed() const { return _state->closed; }
    bool hasListener() const { return _state->activeCount() > 0; }

private:
    struct Listener {
        std::shared_ptr<DataHandler> onData;
        std::shared_ptr<DoneHandler> onDone;
    };
    struct State {
        // By id, which is the order of subscription.
        std::map<std::uint64_t, Listener> listeners;
        std::uint64_t nextId = 0;
        bool closed = false;
        std::function<void(const DataHandler&)> onFirstListener;

        std::size_t activeCount() const { return listeners.size(); }
        bool isActive(std::uint64_t id) const { return listeners.find(id) != listeners.end(); }
        std::shared_ptr<DataHandler> find(std::uint64_t id) const {
            const auto it = listeners.find(id);
            return it == listeners.end() ? nullptr : it->second.onData;
        }
        void remove(std::uint64_t id) { listeners.erase(id); }
    };
    std::shared_ptr<State> _state;
};
