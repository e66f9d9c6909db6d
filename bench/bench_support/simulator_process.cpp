/*
 * Runs the external device simulator as a child QProcess. start() writes the device description to
 * devices.json in a temporary directory owned by the object. It then launches the executable with
 * that file, a process count and a lifetime, and reads its standard output line by line until a
 * line reads "ready". stop(), also called by the destructor, asks the child to end and kills it if
 * it has not finished within ten seconds.
 */
#include "bench/bench_support/simulator_process.h"

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

SimulatorProcess::SimulatorProcess() : _dir(std::make_unique<QTemporaryDir>()) {}

SimulatorProcess::~SimulatorProcess() { stop(); }

void SimulatorProcess::start(const nlohmann::ordered_json& devices, int processes, std::chrono::seconds timeout,
                             std::chrono::seconds lifetime) {
    const QString config = _dir->filePath(QStringLiteral("devices.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the simulator configuration");
    file.write(QByteArray::fromStdString(devices.dump()));
    file.close();
    // Forwarding sends the child's standard error to ours and leaves standard output for the ready
    // line.
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _process.start(QStringLiteral(DEVICE_SIMULATOR_EXE),
                   {QStringLiteral("--config"), config, QStringLiteral("--processes"), QString::number(processes),
                    QStringLiteral("--max-seconds"), QString::number(lifetime.count())});
    if (!_process.waitForStarted(10'000)) throw std::runtime_error("the simulator does not start");
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    QByteArray line;
    while (std::chrono::steady_clock::now() < deadline) {
        // Waits up to one second for output. When none comes, a child that is no longer running
        // ends the wait with an error; otherwise the deadline is checked again.
        if (!_process.canReadLine() && !_process.waitForReadyRead(1000)) {
            if (_process.state() != QProcess::Running) throw std::runtime_error("the simulator ended");
            continue;
        }
        while (_process.canReadLine()) {
            // Lines other than "ready" are read and dropped.
            if (_process.readLine().trimmed() == "ready") return;
        }
    }
    throw std::runtime_error("the simulator did not get ready in time");
}

void SimulatorProcess::stop() {
    // Returns at once when the child was never started or has already ended, so calling stop() a
    // second time does nothing.
    if (_process.state() == QProcess::NotRunning) return;
    _process.terminate();
    if (!_process.waitForFinished(10'000)) {
        _process.kill();
        _process.waitForFinished(5'000);
    }
}
