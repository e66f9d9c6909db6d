/*
 * Probes one address per iteration for a miner through the shared discoverer, passing along the
 * miner already known at that address. Each address needs its network range in the ranges map.
 * When the discoverer finds nothing, the iteration is recorded as failed with the shared not-found
 * error instead of throwing.
 */
#include "toolkit_services/models/tasks/implementations/discover_task.h"

#include <stdexcept>

#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/services/miner_discoverer/miner_discoverer.h"

DiscoverTask::DiscoverTask(std::shared_ptr<MinerDiscoverer> discoverer, std::vector<QString> ips,
                           MinersMap existingMiners, int priority, IpRanges ipRanges)
    : TypedTask(QStringLiteral("Discover Miners"), priority, static_cast<int>(ips.size())),
      _ips(std::move(ips)),
      _existingMiners(std::move(existingMiners)),
      _ipRanges(std::move(ipRanges)),
      _discoverer(std::move(discoverer)),
      _notFound(std::make_exception_ptr(AppException(QStringLiteral("Miner not found"), nullptr, true))) {
    // Checked after the members are set, so a null discoverer makes the constructor throw.
    if (!_discoverer) throw std::invalid_argument("A discovery needs a discoverer");
}

// at throws std::out_of_range for an index past the end of the address list.
QString DiscoverTask::getIterationParam(int index) { return _ips.at(static_cast<std::size_t>(index)); }

QCoro::Task<std::shared_ptr<Miner>> DiscoverTask::iterate(int index, QString ip) {
    // Holding a shared pointer to the task keeps it alive across the await below.
    auto self = shared_from_this();
    const auto range = _ipRanges.find(ip);
    // An address missing from the ranges map fails its iteration before anything is probed.
    if (range == _ipRanges.end()) throw AppException(QStringLiteral("No network range for address ") + ip);
    const auto known = _existingMiners.find(ip);
    // An address with no known miner passes null in its place.
    std::shared_ptr<Miner> existing = known == _existingMiners.end() ? nullptr : known->second;
    // A local copy of the pointer keeps the discoverer alive for the whole await.
    auto discoverer = _discoverer;
    auto found = co_await discoverer->discoverMiner(std::move(existing), ip, range->second);
    // Most addresses of a scan have no miner: recorded without a throw.
    if (!found) failIteration(index, _notFound);
    co_return found;
}

std::vector<std::shared_ptr<Miner>> DiscoverTask::createResultFromIterations(
    std::vector<std::shared_ptr<Miner>> results) {
    // Returns the iteration results as given.
    return results;
}
