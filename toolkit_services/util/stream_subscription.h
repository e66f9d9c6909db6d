/*
 * Ties the removal of one listener to a move-only handle: the stored callback runs at most once,
 * on cancel(), on destruction or on a move-assignment over the handle, and moving leaves the
 * source handle empty.
 */
#pragma once

#include <functional>
#include <memory>

// Handle of one listener of a stream. Cancelling (or destroying the handle)
// removes the listener; cancelling twice is harmless.
class StreamSubscription {
public:
    StreamSubscription() = default;
    explicit StreamSubscription(std::function<void()> canceller) : _canceller(std::move(canceller)) {}
    StreamSubscription(const StreamSubscription&) = delete;
    StreamSubscription& operator=(const StreamSubscription&) = delete;
    StreamSubscription(StreamSubscription&& other) noexcept : _canceller(std::move(other._canceller)) {
        other._canceller = nullptr;
    }
    StreamSubscription& operator=(StreamSubscription&& other) noexcept {
        if (this != &other) {
            cancel();
            _canceller = std::move(other._canceller);
            other._canceller = nullptr;
        }
        return *this;
    }
    ~StreamSubscription() { cancel(); }

    void cancel() {
        if (_canceller) {
            // The callback is moved out and the member cleared before it runs, so a cancel()
            // reached again from inside the callback finds nothing to call.
            auto c = std::move(_canceller);
            _canceller = nullptr;
            c();
        }
    }
    bool isActive() const { return static_cast<bool>(_canceller); }

private:
    std::function<void()> _canceller;
};
