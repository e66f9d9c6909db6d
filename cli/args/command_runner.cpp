/*
 * Splits a command line into global options, a command name and that command's arguments, parses
 * each part with its own parser, then prints a usage text or runs the command. A parse failure
 * becomes a UsageException carrying the usage of the part that failed. The built-in help command
 * keeps a reference to its runner so it can print the runner's usage or another command's.
 */
#include "cli/args/command_runner.h"

#include <algorithm>
#include <stdexcept>

#include "cli/args/usage_exception.h"

namespace {

const QString helpName = QStringLiteral("help");

// The runner's own "help" command.
class HelpCommand final : public Command {
public:
    // The runner owns this command through its command list, so the reference stays valid while
    // the command can run.
    HelpCommand(const QString& executableName, const CommandRunner& runner, std::function<void(const QString&)> print)
        : Command(helpName, QStringLiteral("Display help information for %1.").arg(executableName)),
          _runner(runner),
          _print(std::move(print)) {}

    QString usage() const override {
        return QStringLiteral("%1\n\nUsage: %2 help [command]\n%3\n\nRun \"%2 help\" to see global options.")
            .arg(description(), executableName(), argParser().usage());
    }

    QCoro::Task<void> run(ArgResults results) override {
        // Only the first free argument names a command; any further ones are ignored.
        if (results.rest().isEmpty()) {
            _print(_runner.usage());
            co_return;
        }
        const QString& name = results.rest().first();
        const Command* command = _runner.findCommand(name);
        if (command == nullptr) {
            throw UsageException(QStringLiteral("Could not find a command named \"%1\".").arg(name), _runner.usage());
        }
        _print(command->usage());
    }

private:
    const CommandRunner& _runner;
    std::function<void(const QString&)> _print;
};

}  // namespace

CommandRunner::CommandRunner(QString executableName, QString description, std::function<void(const QString&)> print)
    : _executableName(std::move(executableName)), _description(std::move(description)), _print(std::move(print)) {
    _globalParser.addFlag(helpName, QStringLiteral("h"), QStringLiteral("Print this usage information."));
    // Registered in the constructor, so "help" is always listed first in usage, and addCommand
    // rejects any other command with that name.
    addCommand(std::make_unique<HelpCommand>(_executableName, *this, _print));
}

void CommandRunner::addCommand(std::unique_ptr<Command> command) {
    if (findCommand(command->name()) != nullptr) throw std::logic_error("command registered twice");
    command->setExecutableName(_executableName);
    _commands.push_back(std::move(command));
}

Command* CommandRunner::findCommand(const QString& name) const {
    for (const auto& command : _commands) {
        if (command->name() == name) return command.get();
    }
    return nullptr;
}

QString CommandRunner::usage() const {
    int width = 0;
    // Example: if the longest name has 12 characters, every name is padded to 15 after two spaces,
    // so all summaries start at column 17.
    for (const auto& command : _commands) width = std::max(width, static_cast<int>(command->name().size()));
    QStringList lines;
    for (const auto& command : _commands) {
        lines << QStringLiteral("  ") + command->name().leftJustified(width + 3) + command->summary();
    }
    return QStringLiteral(
               "%1\n\nUsage: %2 <command> [arguments]\n\nGlobal options:\n%3\n\nAvailable commands:\n%4\n\n"
               "Run \"%2 help <command>\" for more information about a command.")
        .arg(_description, _executableName, _globalParser.usage(), lines.join(QLatin1Char('\n')));
}

QCoro::Task<void> CommandRunner::run(QStringList arguments) {
    // Global options stand before the command's name.
    qsizetype commandIndex = 0;
    // Every leading argument that starts with "-" counts as global, except a lone "-", which is
    // then taken as the command name. "-h update" gives commandIndex 1; "update -h" gives 0.
    while (commandIndex < arguments.size() && arguments[commandIndex].startsWith(QLatin1Char('-')) &&
           arguments[commandIndex] != QStringLiteral("-")) {
        ++commandIndex;
    }
    ArgResults global;
    try {
        global = _globalParser.parse(arguments.mid(0, commandIndex));
    } catch (const ArgParserException& error) {
        throw UsageException(error.message(), usage());
    }
    // Asking for help, or giving no command name at all, prints the runner's usage instead of
    // failing.
    if (global.flag(helpName) || commandIndex >= arguments.size()) {
        _print(usage());
        co_return;
    }

    const QString& name = arguments[commandIndex];
    Command* command = findCommand(name);
    if (command == nullptr) {
        throw UsageException(QStringLiteral("Could not find a command named \"%1\".").arg(name), usage());
    }
    ArgResults results;
    try {
        results = command->argParser().parse(arguments.mid(commandIndex + 1));
    } catch (const ArgParserException& error) {
        // Faults in the command's arguments are reported with that command's usage, not the
        // runner's.
        throw UsageException(error.message(), command->usage());
    }
    // A command's own -h takes precedence over running it, so run never sees the help flag set.
    if (results.flag(helpName)) {
        _print(command->usage());
        co_return;
    }
    co_await command->run(std::move(results));
}
