#pragma once

#include <utility>

#include "toolkit_services/util/broadcast_stream.h"

// Holds the latest value and broadcasts each new one synchronously. When its
// stream gains a listener while it has none, that listener receives the current
// value at once, inside listen().
template <typename T>
class StreamSubject {
public:
    explicit StreamSubject(T seeded) : _value(std::move(seeded)) {
        _controller.setOnFirstListener(
            [this](const typename BroadcastStream<T>::DataHandler& handler) {
                if (handler) {
                    const T current = _value;
                    handler(current);
                }
            });
    }
    static StreamSubject seeded(T value) { return StreamSubject(std::move(value)); }

    StreamSubject(const StreamSubject&) = delete;
    StreamSubject& operator=(const StreamSubject&) = delete;

    const T& value() const { return _value; }

    void add(T value) {
        _value = std::move(value);
        const T delivered = _value;  // a listener may add again while we deliver
        _controller.add(delivered);
    }

    [[nodiscard]] StreamSubscription listen(typename BroadcastStream<T>::DataHandler onData,
                                            typename BroadcastStream<T>::DoneHandler onDone = {}) {
        return _controller.listen(std::move(onData), std::move(onDone));
    }

    void close() { _controller.close(); }
    bool isClosed() const { return _controller.isClosed(); }

private:
    T _value;
    BroadcastStream<T> _controller;
};
