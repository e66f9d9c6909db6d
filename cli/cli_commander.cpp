/*
 * Builds a runner with every command, runs it on the program's arguments, prints any failure as
 * text, and then ends the process with code 0 whatever happened.
 */
#include "cli/cli_commander.h"

#include <QCoreApplication>

#include <memory>

#include "cli/args/command_runner.h"
#include "cli/commands/config_network.h"
#include "cli/commands/pause_command.h"
#include "cli/commands/reboot_command.h"
#include "cli/commands/remove_firmware_command.h"
#include "cli/commands/restart_command.h"
#include "cli/commands/start_command.h"
#include "cli/commands/update_command.h"
#include "cli/commands/update_pools_command.h"
#include "cli/console_tools/console.h"
#include "toolkit_services/exceptions/error_text.h"

QCoro::Task<void> CliCommander::run(QStringList arguments) {
    // Only the first "cli" is removed; a later one stays an ordinary argument.
    arguments.removeOne(QStringLiteral("cli"));
    std::exception_ptr failure;
    try {
        CommandRunner runner(_executableName, QStringLiteral("\rA tool for managing your Quorrel miner"),
                             [](const QString& text) { Console::print(text); });
        runner.addCommand(CliCommand::create<PauseCommand>());
        runner.addCommand(CliCommand::create<RebootCommand>());
        runner.addCommand(CliCommand::create<RemoveFirmwareCommand>());
        runner.addCommand(CliCommand::create<RestartCommand>());
        runner.addCommand(CliCommand::create<StartCommand>());
        runner.addCommand(CliCommand::create<UpdateCommand>());
        runner.addCommand(CliCommand::create<UpdatePoolsCommand>());
        runner.addCommand(CliCommand::create<ConfigNetwork>());
        co_await runner.run(std::move(arguments));
    } catch (...) {
        // Any exception, usage faults included, is kept and printed below instead of leaving run.
        failure = std::current_exception();
    }
    if (failure) {
        // A failure while printing is swallowed, so the exit below is still reached.
        try {
            // No stack trace is kept for errors; its place stays empty.
            Console::write(QStringLiteral("error during command execution:\n") + errorText(failure) +
                           QStringLiteral("\n\n\n"));
        } catch (...) {
        }
    }
    // With no test exit set and no application instance, nothing here ends the process.
    if (_exit) {
        _exit(0);
    } else if (auto* app = QCoreApplication::instance()) {
        // Queued: the run may end before the event loop has started.
        QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    }
}
