/*
 * Hands random 127.x.y.z candidates to a caller-supplied bind attempt. It retries only on
 * addressInUse, and throws on any other failure or when the attempts run out.
 */
#include "tools/device_simulator/loopback_allocator.h"

#include <QRandomGenerator>

#include <stdexcept>

namespace device_simulator {

QHostAddress LoopbackAllocator::randomAddress() {
    auto* rng = QRandomGenerator::global();
    // bounded(254) yields 0..253, so each octet lands in 1..254 and is never 0 or 255.
    const quint32 x = 1 + rng->bounded(254u);
    const quint32 y = 1 + rng->bounded(254u);
    const quint32 z = 1 + rng->bounded(254u);
    return QHostAddress((127u << 24) | (x << 16) | (y << 8) | z);
}

QHostAddress LoopbackAllocator::allocate(
    const std::function<BindResult(const QHostAddress&, QString& error)>& tryBind, int attempts) {
    QString error;
    for (int i = 0; i < attempts; ++i) {
        const QHostAddress candidate = randomAddress();
        error.clear();
        switch (tryBind(candidate, error)) {
            case BindResult::ok:
                return candidate;
            case BindResult::addressInUse:
                continue;
            case BindResult::failed:
                // A hard failure stops at once and is not retried with another address.
                throw std::runtime_error("cannot bind " + candidate.toString().toStdString() + ": " +
                                         error.toStdString());
        }
    }
    // `error` still holds the last addressInUse message; with attempts of zero or less this throws
    // immediately with an empty one.
    throw std::runtime_error("no free loopback address after " + std::to_string(attempts) +
                             " attempts: " + error.toStdString());
}

}  // namespace device_simulator
