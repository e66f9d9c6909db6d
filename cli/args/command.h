#pragma once

#include <QString>

#include <QCoroTask>

#include "cli/args/arg_parser.h"
#include "cli/args/arg_results.h"

// One command of a CommandRunner: a name, a description, its own options and
// what it does with the parsed arguments. Every command has the flag "help".
class Command {
public:
    Command(QString name, QString description);
    virtual ~Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    const QString& name() const { return _name; }
    const QString& description() const { return _description; }
    // The first line of the description.
    QString summary() const;
    ArgParser& argParser() { return _parser; }
    const ArgParser& argParser() const { return _parser; }

    // Set by the runner that holds the command.
    void setExecutableName(QString executableName) { _executableName = std::move(executableName); }
    const QString& executableName() const { return _executableName; }

    // The description, the usage line and the options.
    virtual QString usage() const;

    // Runs the command with its parsed arguments ("help" was not given).
    virtual QCoro::Task<void> run(ArgResults results) = 0;

private:
    QString _name;
    QString _description;
    QString _executableName;
    ArgParser _parser;
};
