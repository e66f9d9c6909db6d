#pragma once

#include <QString>

#include <tsl/ordered_map.h>

#include <exception>
#include <memory>
#include <vector>

#include "toolkit_services/models/network_range/network_range.h"
#include "toolkit_services/models/tasks/base/miners_task/miners_task_base.h"
#include "toolkit_services/models/tasks/base/task.h"

class MinerDiscoverer;

// "Discover Miners": a plain task (no notifications, no history) that probes
// one address per iteration. An iteration's result is the miner found there;
// an address without one fails with "Miner not found" (logged at trace).
// The overall result is the found miners in the order they were found.
class DiscoverTask : public Task<std::vector<std::shared_ptr<Miner>>, QString, std::shared_ptr<Miner>> {
public:
    using IpRanges = tsl::ordered_map<QString, NetworkRange>;

    // ipRanges holds the range of every address of ips.
    DiscoverTask(std::shared_ptr<MinerDiscoverer> discoverer, std::vector<QString> ips, MinersMap existingMiners,
                 int priority, IpRanges ipRanges);

    const std::vector<QString>& ips() const { return _ips; }
    const MinersMap& existingMiners() const { return _existingMiners; }
    const IpRanges& ipRanges() const { return _ipRanges; }

    QString getIterationParam(int index) override;
    QCoro::Task<std::shared_ptr<Miner>> iterate(int index, QString ip) override;
    std::vector<std::shared_ptr<Miner>> createResultFromIterations(
        std::vector<std::shared_ptr<Miner>> results) override;

private:
    std::vector<QString> _ips;
    MinersMap _existingMiners;
    IpRanges _ipRanges;
    std::shared_ptr<MinerDiscoverer> _discoverer;
    // One immutable error for every address without a miner: a scan records
    // it for most of its addresses.
    std::exception_ptr _notFound;
};
