#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

#include "cli/args/arg_results.h"

// One option of a command line: "--name value", "--name=value", "-a value" or
// "-avalue"; a flag takes no value ("--name", "-a").
struct ArgOption {
    QString name;
    QString abbreviation;
    QString help;
    QStringList allowed;
    std::optional<QString> defaultsTo;
    // Reported by the command when absent; the parser does not enforce it.
    bool mandatory = false;
    bool isFlag = false;
};

// A fault found while parsing; the text names the option or value.
class ArgParserException : public std::runtime_error {
public:
    explicit ArgParserException(const QString& message)
        : std::runtime_error(message.toStdString()), _message(message) {}
    const QString& message() const { return _message; }

private:
    QString _message;
};

// The options of one command, with separator texts between them, in the
// order of registration; parses arguments and lays out the options' usage.
class ArgParser {
public:
    // Throws std::logic_error for a name or abbreviation registered twice.
    void addOption(ArgOption option);
    void addFlag(const QString& name, const QString& abbreviation, const QString& help);
    void addSeparator(const QString& text);

    const ArgOption* findOption(const QString& name) const;
    // The options in registration order.
    std::vector<const ArgOption*> options() const;

    // Options may stand anywhere among the free arguments; "--" ends them.
    // Throws ArgParserException for an unknown option, a value outside the
    // allowed ones, a missing value or a value given to a flag.
    ArgResults parse(const QStringList& arguments) const;

    // The options and separators, one option per block of lines, help lines
    // aligned; no line end after the last line.
    QString usage() const;

private:
    struct Separator {
        QString text;
    };
    using Entry = std::variant<ArgOption, Separator>;

    const ArgOption* findAbbreviation(QChar abbreviation) const;
    void checkAllowed(const ArgOption& option, const QString& value) const;

    std::vector<Entry> _entries;
};
