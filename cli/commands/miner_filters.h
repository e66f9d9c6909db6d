#pragma once

#include <QString>

#include <optional>

#include "cli/args/arg_results.h"
#include "toolkit_services/models/tasks/base/miners_task/miners_task_base.h"

class Miner;

// The command-line choice of miners by their readings. A filter that was not
// given lets every miner pass; substring matches, as the options' help says.
class MinerFilters {
public:
    std::optional<QString> model;
    std::optional<QString> installType;
    std::optional<QString> platform;
    std::optional<QString> includedFirmware;
    std::optional<QString> excludedFirmware;
    // A miner without a model, install type or platform reading fails that
    // filter (when the filters are mandatory); otherwise it passes.
    bool requireReadings = false;

    // The options "model", "install-type", "platform", "inc-fw-ver", "exc-fw-ver".
    static MinerFilters fromResults(const ArgResults& results, bool requireReadings);

    bool passes(const Miner& miner) const;
    // The entries that pass, in the map's order.
    MinersMap apply(const MinersMap& miners) const;
};
