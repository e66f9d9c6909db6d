#pragma once

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

#include "cli/args/command.h"
#include "toolkit_services/models/network_range/network_range.h"
#include "toolkit_services/models/tasks/base/miners_task/miners_task_base.h"

class MinersService;
class MinersTaskService;

// The base of every command of the command-line mode: the common options,
// the checks of the arguments, and the run flow (settings file, services,
// discovery of the ranges, filters, the command's action, release).
class CliCommand : public Command {
public:
    struct Flags {
        // The filters "platform", "install-type" and "model" must be given.
        bool isMinersFiltersMandatory = false;
        // No range: no "ips" option, no discovery, no filtering.
        bool removeIps = false;
        // The five filter options are not registered.
        bool removeMinerFilters = false;
    };

    // Builds a command and registers its options.
    template <typename T, typename... Args>
    static std::unique_ptr<T> create(Args&&... args) {
        auto command = std::make_unique<T>(std::forward<Args>(args)...);
        command->registerOptions();
        return command;
    }

    // The most addresses that one run may scan.
    static constexpr int64_t maxAddresses = 1048576;

    bool removeIps() const { return _removeIps; }

    QCoro::Task<void> run(ArgResults results) override;

protected:
    CliCommand(QString name, QString description, Flags flags);

    // Registers the command's own options (before the common ones).
    virtual void addCommandOptions() {}
    // A fault of the command's own options, or none.
    virtual QCoro::Task<std::optional<QString>> getOptionsError();
    // The action over the chosen miners; completes when its task has ended.
    virtual QCoro::Task<void> runCliCommand(MinersMap miners) = 0;

    // The keys of the map, in its order.
    static std::vector<QString> ipsOf(const MinersMap& miners);

    // The arguments of the current run.
    const ArgResults& results() const { return _results; }

private:
    void registerOptions();
    // Mandatory options not given, then "ips" when no range source exists.
    QStringList missedMandatoryOptions() const;
    // The ranges to scan; throws their parsing faults as errors.
    std::vector<NetworkRange> parseNetworkRanges() const;
    // The fault of the arguments, or none; fills the ranges.
    QCoro::Task<std::optional<QString>> optionsError(std::vector<NetworkRange>& ranges);
    QCoro::Task<void> initInfrastructureAndRun(std::vector<NetworkRange> ranges);
    // Discovers the ranges through the miners service and prints the counts.
    static QCoro::Task<void> discoverMiners(std::shared_ptr<MinersService> minersService,
                                            std::shared_ptr<MinersTaskService> taskService,
                                            std::vector<NetworkRange> ranges, std::shared_ptr<MinersMap> knownMiners);

    bool _removeIps;
    bool _filtersMandatory;
    bool _removeMinerFilters;
    ArgResults _results;
};
