#include "cli/commands/config_network.h"

#include <QFileInfo>

#include "cli/console_tools/console.h"

namespace {

const QString fileOption = QStringLiteral("file");

}  // namespace

ConfigNetwork::ConfigNetwork()
    : CliCommand(
          QStringLiteral("config-network"),
          QStringLiteral(
              "Miner network configuration\n\nUpdate miners configuration by provided CSV formatted file.\nFile format "
              "description:\n1. Current Address - current miner ip address\n2. Hostname - updated hostname (leave "
              "blank if no changes required)\n3. DHCP - use DHCP (true) or static ip (false)\n** Rest columns must be "
              "filled for static ip settings only **\n4. IP Address - new miner ip address (ex. 192.168.0.5)\n5. Mask "
              "- network mask (ex. 255.255.255.0)\n6. Gateway - gateway address (ex. 192.168.0.1)\n7. DNS1 - main DNS "
              "server (ex. 192.168.0.1)\n8. DNS2 - secondary DNS server (ex. 8.8.8.8)\n\nFile content "
              "example:\nCurrent Address,Hostname,DHCP,IP Address,Mask,Gateway,DNS1,DNS2\n192.168.0.5,Antminer,false,"
              "192.168.1.5,255.255.255.0,192.168.1.1,8.8.8.8,8.8.4.4\n10.0.0.217,,true,,,,,\n10.0.0.218,,true\n"),
          {.removeIps = true, .removeMinerFilters = true}) {}

void ConfigNetwork::addCommandOptions() {
    argParser().addOption({.name = fileOption,
                           .abbreviation = QStringLiteral("f"),
                           .help = QStringLiteral("miners configuration\n")});
}

std::optional<QString> ConfigNetwork::configPath() const {
    if (results().wasParsed(fileOption)) return results().value(fileOption);
    if (!results().rest().isEmpty()) return results().rest().first();
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> ConfigNetwork::getOptionsError() {
    try {
        const bool fromStdin = Console::stdinIsFile();
        const std::optional<QString> path = configPath();
        if (!path && !fromStdin) co_return QStringLiteral("[file] network configuration was not provided");
        if (!fromStdin && !QFileInfo(*path).isFile()) {
            co_return QStringLiteral(
                "[file] could not be found. Please check \"file\" argument and file existence");
        }
    } catch (const std::exception& error) {
        co_return QStringLiteral("[file] could not be found: ") + QString::fromUtf8(error.what());
    }
    co_return co_await CliCommand::getOptionsError();
}

QCoro::Task<void> ConfigNetwork::runCliCommand(MinersMap miners) {
    Q_UNUSED(miners);
    co_return;
}
