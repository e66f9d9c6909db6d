#pragma once

#include <any>
#include <functional>
#include <memory>
#include <utility>

// The main-thread end to which a worker's callback values are delivered.
// Copies refer to the same receiver; a port whose receiver is gone drops
// every value. Main thread only.
class CallbackPort {
public:
    using Receiver = std::function<void(const std::any&)>;

    CallbackPort() = default;
    explicit CallbackPort(std::weak_ptr<Receiver> receiver) : _receiver(std::move(receiver)) {}

    // Passes the value to the receiver at once, when it is still open.
    void send(const std::any& value) const {
        if (auto receiver = _receiver.lock()) {
            if (*receiver) (*receiver)(value);
        }
    }

    bool isOpen() const { return !_receiver.expired(); }

private:
    std::weak_ptr<Receiver> _receiver;
};
