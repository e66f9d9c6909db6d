#pragma once

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>

// The command-line mode: parses the arguments, runs one command and ends the
// process (exit code 0).
class CliCommander {
public:
    explicit CliCommander(QString executableName) : _executableName(std::move(executableName)) {}

    // The whole command-line run, given every argument of the program (the
    // first "cli" among them is dropped). Never throws.
    QCoro::Task<void> run(QStringList arguments);

    // What ends the process once the run is over; QCoreApplication::exit by default.
    void setExitForTesting(std::function<void(int)> exit) { _exit = std::move(exit); }

private:
    QString _executableName;
    std::function<void(int)> _exit;
};
