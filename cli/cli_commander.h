#pragma once

#include <QString>
#include <QStringList>

#include <QCoroTask>

// The command-line mode: parses the arguments, runs one command and ends the
// process (exit code 0).
class CliCommander {
public:
    explicit CliCommander(QString executableName) : _executableName(std::move(executableName)) {}

    // The whole command-line run, given every argument of the program.
    QCoro::Task<void> run(QStringList arguments);

private:
    QString _executableName;
};
