/*
 * Implements "update", which checks that the firmware file option names an existing file. After
 * that check the base option checks run. It then passes that path, the addresses of the chosen
 * miners and a limit of 3 to the miners service's updateFirmware.
 */
#include "cli/commands/update_command.h"

#include <QFileInfo>

#include "toolkit_services/services/miners_service/miners_service.h"

namespace {

const QString updateFileOption = QStringLiteral("update-file");

}  // namespace

// The mandatory-filters flag makes the base run require "platform", "install-type" and "model" for
// this command.
UpdateCommand::UpdateCommand()
    : CliCommand(QStringLiteral("update"), QStringLiteral("Update firmware miner firmware with local file"),
                 {.isMinersFiltersMandatory = true}) {}

void UpdateCommand::addCommandOptions() {
    argParser().addOption({.name = updateFileOption,
                           .abbreviation = QStringLiteral("u"),
                           .help = QStringLiteral("Path to *.tar.gz file with firmware update"),
                           .mandatory = true});
}

QCoro::Task<std::optional<QString>> UpdateCommand::getOptionsError() {
    try {
        // Only the existence of a regular file is checked; its contents and its suffix are not. A
        // missing value becomes an empty path, and an empty path fails isFile.
        if (!QFileInfo(results().value(updateFileOption).value_or(QString())).isFile()) {
            co_return QStringLiteral(
                "[update-file] could not be found. Please check \"update-file\" argument and file existence");
        }
    } catch (const std::exception& error) {
        // An exception raised while checking becomes the option fault instead of leaving the
        // coroutine.
        co_return QStringLiteral("[update-file] could not be found: ") + QString::fromUtf8(error.what());
    }
    // The base checks run only once the update file has been found.
    co_return co_await CliCommand::getOptionsError();
}

QCoro::Task<void> UpdateCommand::runCliCommand(MinersMap miners) {
    // The same option value that getOptionsError checked is read again here, and it is passed with
    // the addresses and the number 3.
    co_await MinersService::instance()->updateFirmware(results().value(updateFileOption).value_or(QString()),
                                                       ipsOf(miners), 3);
}
