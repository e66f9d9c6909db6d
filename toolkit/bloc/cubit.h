#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/util/broadcast_stream.h"
#include "toolkit_services/util/stream_subscription.h"

// A state holder: one current state (the one it last published, or its
// initial state before any), a broadcast stream of the published states and
// an error handler for the failures of its store writes.
//
// Main thread only. A publication makes the state current at once; listeners
// receive it from the event loop shortly after, in publication order (a state
// may already be superseded when it arrives). A new listener receives only
// later publications: it reads state() for the current one. Publishing the
// very state object that is current is ignored once anything has been published.
template <typename State>
class Cubit {
public:
    using Listener = std::function<void(const State&)>;
    using ErrorHandler = std::function<void(std::exception_ptr)>;

    explicit Cubit(State initial)
        : _state(std::make_shared<const State>(std::move(initial))), _core(std::make_shared<Core>()) {}
    virtual ~Cubit() = default;
    Cubit(const Cubit&) = delete;
    Cubit& operator=(const Cubit&) = delete;

    const State& state() const { return *_state; }
    // The current state, shared: it stays valid after later publications.
    std::shared_ptr<const State> sharedState() const { return _state; }

    [[nodiscard]] StreamSubscription listen(Listener onState) {
        return _core->stream.listen([onState = std::move(onState)](const std::shared_ptr<const State>& state) {
            if (onState) onState(*state);
        });
    }

    // Receives the failures of the holder's store writes. Without one they are
    // written to standard error.
    void setErrorHandler(ErrorHandler handler) { _errorHandler = std::move(handler); }

protected:
    void publish(State next) { publish(std::make_shared<const State>(std::move(next))); }

    void publish(std::shared_ptr<const State> next) {
        if (_published && next == _state) return;
        _published = true;
        _state = std::move(next);
        onPublishing(*_state);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [core = std::weak_ptr<Core>(_core), state = _state] {
                if (auto c = core.lock()) c->stream.add(state);
            },
            Qt::QueuedConnection);
    }

    // Replaces the current state without publishing it (a restored state).
    void setInitialState(State state) { _state = std::make_shared<const State>(std::move(state)); }

    // Runs for each published state before any listener receives it.
    virtual void onPublishing(const State& state) { (void)state; }

    void addError(std::exception_ptr error) {
        if (_errorHandler) {
            _errorHandler(error);
            return;
        }
        std::fprintf(stderr, "%s\n", qPrintable(errorText(error)));
    }

    // Expires with the holder: coroutines that outlive a call check it before
    // touching the holder again.
    std::weak_ptr<void> lifetime() const { return _core; }

private:
    struct Core {
        BroadcastStream<std::shared_ptr<const State>> stream;
    };

    std::shared_ptr<const State> _state;
    bool _published = false;
    std::shared_ptr<Core> _core;
    ErrorHandler _errorHandler;
};
