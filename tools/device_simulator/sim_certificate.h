#pragma once

#include <QSslCertificate>
#include <QSslKey>

namespace device_simulator {

// A self-signed certificate for TLS listeners, made once per process at run
// time with the openssl command line (Qt cannot create certificates).
struct SimCertificate {
    QSslCertificate certificate;
    QSslKey key;

    // Throws std::runtime_error when openssl fails. Thread-safe.
    static const SimCertificate& selfSigned();
};

}  // namespace device_simulator
