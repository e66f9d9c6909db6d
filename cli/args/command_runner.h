#pragma once

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <vector>

#include "cli/args/arg_parser.h"
#include "cli/args/command.h"

// Dispatches a command line to one of its commands. Has the global flag
// "help" and its own command "help" ("help" alone, or "help <command>").
// Usage texts go through the print function (text, then a line end).
class CommandRunner {
public:
    CommandRunner(QString executableName, QString description, std::function<void(const QString&)> print);

    // Throws std::logic_error for a name registered twice.
    void addCommand(std::unique_ptr<Command> command);
    Command* findCommand(const QString& name) const;

    // The description, the usage line, the global options, the commands with
    // the first line of their descriptions and how to get more help.
    QString usage() const;

    // Parses and runs the named command, or prints a usage. Throws
    // UsageException for an unknown command or option, or a value that is not
    // allowed; rethrows what the command throws.
    QCoro::Task<void> run(QStringList arguments);

private:
    QString _executableName;
    QString _description;
    std::function<void(const QString&)> _print;
    ArgParser _globalParser;
    std::vector<std::unique_ptr<Command>> _commands;
};
