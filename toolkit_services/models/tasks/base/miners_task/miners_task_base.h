#pragma once

#include <QString>

#include <tsl/ordered_map.h>

#include <exception>
#include <memory>
#include <optional>

#include "toolkit_services/models/tasks/base/notifiable_task_base.h"

class Miner;

// Miners by IP text; the map's order is the iteration order.
using MinersMap = tsl::ordered_map<QString, std::shared_ptr<Miner>>;

// The untyped part of a notifiable task over a map of miners: iteration i
// takes the i-th miner of the map. The miners belong to the miners service.
class MinersTaskBase : public NotifiableTaskBase {
public:
    ~MinersTaskBase() override;

    const MinersMap& miners() const { return _miners; }
    // IP text to the iteration that took its miner, filled as iterations take them.
    const tsl::ordered_map<QString, int>& ipIterations() const { return _ipIterations; }

    // The IP whose miner the iteration took, or none.
    std::optional<QString> getIpByIteration(int index) const;
    // The error recorded for that miner's iteration, or null.
    std::exception_ptr getErrorForIp(const QString& ip) const;

protected:
    MinersTaskBase(MinersMap miners, bool quiet, QString name, bool detailed = false,
                   std::optional<int> parallelExecutionsLimit = std::nullopt);

    // The index-th miner of the map, recorded in ipIterations. Throws
    // std::out_of_range outside the map.
    std::shared_ptr<Miner> takeMiner(int index);
    // The iteration's miner takes its readings again: what the iteration did
    // to it shows in the next copy of the list.
    void onIterationEnded(int index) override;

private:
    MinersMap _miners;
    tsl::ordered_map<QString, int> _ipIterations;
};
