#pragma once

#include <QHostAddress>
#include <QString>

#include <functional>

namespace device_simulator {

// Picks loopback addresses for simulated devices so that parallel test
// processes never collide: a random 127.x.y.z (x, y, z in 1..254, never
// 127.0.0.1), retried while binding fails with "address in use".
class LoopbackAllocator {
public:
    enum class BindResult { ok, addressInUse, failed };

    static QHostAddress randomAddress();

    // Calls tryBind with candidate addresses until it returns ok; on
    // addressInUse it must have released what it bound. Throws
    // std::runtime_error on `failed` or after `attempts` tries.
    static QHostAddress allocate(const std::function<BindResult(const QHostAddress&, QString& error)>& tryBind,
                                 int attempts = 200);
};

}  // namespace device_simulator
