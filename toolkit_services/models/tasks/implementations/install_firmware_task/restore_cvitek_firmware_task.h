#pragma once

#include <QCoroTask>

#include <memory>

#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/models/tasks/base/miners_task/void_result_miners_task.h"

class Miner;

// The quiet step "Restore CVITEK firmware" of a discovery chain: it restores
// the stock firmware of a stock Antminer whose control board is a CVITEK one
// and answers the miner it was given, so that the chain goes on. It never
// fails an iteration. A miner that is the very object of existingMiners at
// its address (a known miner handed back by the discovery) is passed through
// untouched, so a rebooting known miner is not restored again.
class RestoreCvitekFirmwareTask : public VoidResultMinersTask<std::shared_ptr<Miner>> {
public:
    // miners: its own iterations (empty in a discovery chain, which feeds it
    // through chaining); existingMiners: the discovery's map of known miners.
    explicit RestoreCvitekFirmwareTask(MinersMap miners, MinersMap existingMiners = {});
    ~RestoreCvitekFirmwareTask() override;

    // The settings current at construction.
    const AppSettings& settings() const { return _settings; }
    const MinersMap& existingMiners() const { return _existingMiners; }

    // True when the miner is the object that existingMiners holds at its address.
    bool isExistingMiner(const std::shared_ptr<Miner>& miner) const;

    QCoro::Task<std::shared_ptr<Miner>> iterate(int index, std::shared_ptr<Miner> miner) override;

private:
    MinersMap _existingMiners;
    AppSettings _settings;
};
