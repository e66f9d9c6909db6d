#pragma once

#include "cli/commands/cli_command.h"
#include "toolkit_services/models/tasks/implementations/quorrel_configure_network/miner_network_config_change.h"

// "config-network": writes the network settings of the QuorrelOS miners
// listed in a CSV file (option "file", the first free argument, or standard
// input redirected from a file). Takes no range and no filters.
class ConfigNetwork final : public CliCommand {
public:
    ConfigNetwork();

protected:
    void addCommandOptions() override;
    QCoro::Task<std::optional<QString>> getOptionsError() override;
    QCoro::Task<void> runCliCommand(MinersMap miners) override;

private:
    // The path named by "file" or the first free argument, or none.
    std::optional<QString> configPath() const;
    // The lines of the file, or of standard input redirected from a file.
    QStringList readConfig() const;
    // The lines after the header that parse; the others are reported.
    static std::vector<MinerNetworkConfigChange> parseConfigurations(const QStringList& lines);
};
