#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

#include "cli/cli_commander.h"
#include "cli/console_tools/console.h"
#include "tests/support/test_support.h"

// Runs the command line in this process with a stand-in console, in a
// temporary working directory; gives what it wrote.
class CliRun {
public:
    CliRun() : _previous(QDir::currentPath()) { QDir::setCurrent(_dir.path()); }
    ~CliRun() {
        Console::standInForTesting(std::nullopt);
        QDir::setCurrent(_previous);
    }
    CliRun(const CliRun&) = delete;
    CliRun& operator=(const CliRun&) = delete;

    QString dir() const { return _dir.path(); }

    // Standard input as a file holding these bytes.
    void setStdinFile(QByteArray bytes) { _stdin = std::move(bytes); }

    QByteArray run(const QStringList& arguments) {
        QByteArray output;
        Console::standInForTesting(Console::Stand{
            .output = [&output](const QByteArray& bytes) { output += bytes; }, .stdinFile = _stdin});
        int exitCode = -1;
        CliCommander commander(QStringLiteral("toolkit cli"));
        commander.setExitForTesting([&exitCode](int code) { exitCode = code; });
        test_support::runTask(commander.run(arguments), std::chrono::seconds(120));
        Console::standInForTesting(std::nullopt);
        lastExitCode = exitCode;
        return output;
    }

    int lastExitCode = -1;

private:
    QTemporaryDir _dir;
    QString _previous;
    std::optional<QByteArray> _stdin;
};
