#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace device_simulator {

// Runs the standalone simulator as several processes, each serving every
// n-th device ("--shard k/n"), so that more devices fit than one process may
// open descriptors for. Forwards the children's device lines to standard
// output and prints "ready" once every child is ready. Ends (and ends the
// event loop with exit code 1) when a child fails; kills the children when
// destroyed.
class ShardLauncher : public QObject {
public:
    // `arguments`: the child's arguments without "--shard".
    ShardLauncher(QString program, QStringList arguments, int processes);
    ~ShardLauncher() override;

    // Starts the children; false (with the reason on standard error) when one cannot start.
    bool start();

private:
    void onOutput(QProcess* child);
    void onFinished(int exitCode);

    QString _program;
    QStringList _arguments;
    int _processes;
    int _ready = 0;
    std::vector<std::unique_ptr<QProcess>> _children;
};

}  // namespace device_simulator
