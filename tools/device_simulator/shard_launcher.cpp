/*
 * Starts n copies of the simulator program, appending "--shard k/n" to each one's arguments. Their
 * standard output is relayed line by line, and their standard error goes straight through. When
 * all n children have reported ready, a single "ready" is printed. The first child to finish ends
 * the event loop, and the destructor kills any children still running.
 */
#include "tools/device_simulator/shard_launcher.h"

#include <QCoreApplication>

#include <iostream>

namespace device_simulator {

ShardLauncher::ShardLauncher(QString program, QStringList arguments, int processes)
    : _program(std::move(program)), _arguments(std::move(arguments)), _processes(processes) {}

ShardLauncher::~ShardLauncher() {
    // Disconnecting first stops the kill from reaching onFinished and calling
    // QCoreApplication::exit while the launcher is being destroyed. The wait is up to 3 s per
    // child.
    for (auto& child : _children) {
        child->disconnect(this);
        child->kill();
        child->waitForFinished(3000);
    }
}

bool ShardLauncher::start() {
    for (int k = 0; k < _processes; ++k) {
        auto child = std::make_unique<QProcess>();
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcess* raw = child.get();
        connect(raw, &QProcess::readyReadStandardOutput, this, [this, raw] { onOutput(raw); });
        connect(raw, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus) { onFinished(exitCode); });
        // The arguments are copied, so _arguments stays unchanged. Child k=1 of 4 gets "--shard
        // 1/4".
        child->start(_program, QStringList(_arguments) << QStringLiteral("--shard")
                                                        << QStringLiteral("%1/%2").arg(k).arg(_processes));
        if (!child->waitForStarted(10000)) {
            std::cerr << "cannot start shard " << k << ": " << child->errorString().toStdString() << "\n";
            // Children that had already started stay in _children and are killed by the
            // destructor.
            return false;
        }
        _children.push_back(std::move(child));
    }
    return true;
}

void ShardLauncher::onOutput(QProcess* child) {
    // Only whole lines are read; a partial line waits for a later readyRead.
    while (child->canReadLine()) {
        const QByteArray line = child->readLine();
        if (line.trimmed() == "ready") {
            // The children's "ready" lines are not relayed; only the combined one is printed, once
            // the count reaches _processes.
            if (++_ready == _processes) std::cout << "ready" << std::endl;
            continue;
        }
        std::cout << line.toStdString() << std::flush;
    }
}

void ShardLauncher::onFinished(int exitCode) {
    // One child ending (its time is up, or it failed) ends the whole run.
    QCoreApplication::exit(exitCode == 0 ? 0 : 1);
}

}  // namespace device_simulator
