#pragma once

#include <any>
#include <functional>
#include <memory>
#include <utility>

#include "toolkit_services/services/isolate_service/callback_port.h"

// Receives on the main thread the values that a function running on a worker
// passes to WorkerContext::callback. Give sendPort() to runIsolated and
// dispose() (or destroy) this when the work has ended. Values of another type
// than T are ignored; values arriving after dispose() are dropped.
template <typename T>
class IsolatedCallback {
public:
    explicit IsolatedCallback(std::function<void(const T&)> callback)
        : _receiver(std::make_shared<CallbackPort::Receiver>(
              [callback = std::move(callback)](const std::any& value) {
                  if (const T* typed = std::any_cast<T>(&value)) {
                      if (callback) callback(*typed);
                  }
              })) {}

    IsolatedCallback(const IsolatedCallback&) = delete;
    IsolatedCallback& operator=(const IsolatedCallback&) = delete;
    IsolatedCallback(IsolatedCallback&&) noexcept = default;
    IsolatedCallback& operator=(IsolatedCallback&&) noexcept = default;
    ~IsolatedCallback() = default;

    CallbackPort sendPort() const { return CallbackPort(_receiver); }

    void dispose() { _receiver.reset(); }

    bool isDisposed() const { return !_receiver; }

private:
    std::shared_ptr<CallbackPort::Receiver> _receiver;
};
