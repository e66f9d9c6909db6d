/*
 * Creates the process's self-signed TLS certificate by running the openssl command-line tool into
 * a temporary directory, then loading the PEM files it writes. selfSigned makes the certificate on
 * the first call, under a mutex, and returns the stored one after that. If making it throws,
 * nothing is stored, so a later call tries again.
 */
#include "tools/device_simulator/sim_certificate.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <mutex>
#include <optional>
#include <stdexcept>

namespace device_simulator {

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

// The temporary directory and both files are removed when this function returns, after the PEM
// data has been read into memory.
SimCertificate make() {
    QTemporaryDir dir;
    if (!dir.isValid()) throw std::runtime_error("no temporary directory for the certificate");
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    // This asks for an EC P-256 key without a passphrase (-nodes), so QSslKey can load it
    // directly. The certificate is valid for two days, with the subject CN=device-simulator.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=device-simulator")});
    // A timeout after 30 s, a crash or a nonzero exit all throw, and the message carries openssl's
    // standard error.
    if (!openssl.waitForFinished(30'000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        throw std::runtime_error("openssl failed: " + openssl.readAllStandardError().toStdString());
    }
    SimCertificate out;
    out.certificate = QSslCertificate(readAll(cert), QSsl::Pem);
    out.key = QSslKey(readAll(key), QSsl::Ec, QSsl::Pem);
    // The null checks catch PEM output that Qt cannot parse.
    if (out.certificate.isNull() || out.key.isNull()) throw std::runtime_error("openssl gave an unreadable certificate");
    return out;
}

}  // namespace

const SimCertificate& SimCertificate::selfSigned() {
    static std::mutex mutex;
    static std::optional<SimCertificate> made;
    std::lock_guard lock(mutex);
    if (!made) made = make();
    return *made;
}

}  // namespace device_simulator
