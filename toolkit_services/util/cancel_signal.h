#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "toolkit_services/util/completer.h"

// A one-shot cancel signal. cancel() runs every registered handler once, in
// registration order; a handler registered after cancel() runs at once.
// Awaiting wait() ends when the signal fires. Single-threaded: use it on the
// thread that created it.
class CancelSignal : public std::enable_shared_from_this<CancelSignal> {
public:
    using HandlerId = std::uint64_t;

    static std::shared_ptr<CancelSignal> create() { return std::make_shared<CancelSignal>(); }

    bool isCancelled() const { return _cancelled; }

    void cancel() {
        if (_cancelled) return;
        _cancelled = true;
        auto handlers = std::move(_handlers);
        _handlers.clear();
        for (auto& h : handlers) {
            if (h.second) h.second();
        }
        _fired.complete();
    }

    HandlerId onCancel(std::function<void()> handler) {
        if (_cancelled) {
            if (handler) handler();
            return 0;
        }
        const HandlerId id = ++_nextId;
        _handlers.emplace_back(id, std::move(handler));
        return id;
    }

    void removeHandler(HandlerId id) {
        for (auto it = _handlers.begin(); it != _handlers.end(); ++it) {
            if (it->first == id) {
                _handlers.erase(it);
                return;
            }
        }
    }

    auto wait() const { return _fired.future(); }

private:
    bool _cancelled = false;
    HandlerId _nextId = 0;
    std::vector<std::pair<HandlerId, std::function<void()>>> _handlers;
    Completer<void> _fired;
};

// Removes a cancel handler when it goes out of scope.
class CancelRegistration {
public:
    CancelRegistration() = default;
    CancelRegistration(std::shared_ptr<CancelSignal> signal, std::function<void()> handler)
        : _signal(std::move(signal)) {
        if (_signal) _id = _signal->onCancel(std::move(handler));
    }
    CancelRegistration(const CancelRegistration&) = delete;
    CancelRegistration& operator=(const CancelRegistration&) = delete;
    CancelRegistration(CancelRegistration&& o) noexcept : _signal(std::move(o._signal)), _id(o._id) {
        o._id = 0;
    }
    ~CancelRegistration() {
        if (_signal && _id != 0) _signal->removeHandler(_id);
    }

private:
    std::shared_ptr<CancelSignal> _signal;
    CancelSignal::HandlerId _id = 0;
};
