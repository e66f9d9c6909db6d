#pragma once

#include <QString>

#include <QCoroTask>

#include <nlohmann/json.hpp>
#include <tsl/ordered_map.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit_services/models/network_range/network_range.h"
#include "toolkit_services/models/tasks/base/miners_task/miners_task_base.h"
#include "toolkit_services/models/tasks/implementations/change_pools_task/pool_change.h"
#include "toolkit_services/services/miners_service/miners_storage.h"
#include "toolkit_services/util/stream_subscription.h"

class MinersTaskService;
class QTimer;
class SettingsService;
struct AppSettings;

// The process-wide owner of the known miners (main thread). It discovers the
// selected ranges through the task service, keeps the miners fresh on the
// refresh cycle, hands every new state of the map to the front end, and turns
// operations on lists of IP addresses into task-service operations.
//
// Every operation waits for its task; when the task was aborted it writes
// "Task aborted. Ignoring" to standard output and completes normally,
// skipping what would follow the task. Other errors reach the caller.
//
// Refresh cycle: a tick refreshes all known miners quietly, or rediscovers
// the selected ranges every rediscoveryIterations-th tick (never tick 1, so
// the count starts again with a refresh after a rediscovery); before that it
// drops (and disposes) the miners whose failedUpdates exceed
// rediscoveryIterations. The next tick follows statisticsRefreshTime after
// the start of the previous one, at once when that one took longer; a time
// whose millisecond duration is 0 stops the cycle. Starting the cycle runs
// tick 1 at once. Every tick, "at once" too, runs from the event loop. One
// cycle runs at a time: a discovery stops it for its whole length (a tick
// that was running then plans nothing, nor does a settings change start it)
// and starts it again when it completes; the tick that started a completed
// rediscovery leaves the planning to that new start.
//
// A discovery overtaken by a newer clean one (a new hand-over of ranges, the
// re-scan) stores nothing, calls no callback and does not restart the cycle.
class MinersService : public std::enable_shared_from_this<MinersService> {
public:
    using MinersUpdated = std::function<void(const MinersMap&)>;
    using RangesSelection = tsl::ordered_map<QString, bool>;

    // The most addresses the selected ranges of one discovery may hold in all.
    static constexpr std::int64_t maxDiscoveryAddresses = 1'048'576;

    // Creates the instance with the callback when there is none yet and gives
    // it. Needs the task service and the settings service instances.
    static std::shared_ptr<MinersService> initialize(MinersUpdated callback);
    // The current instance, or null.
    static std::shared_ptr<MinersService> instance();
    // Disposes and forgets the instance (tests).
    static void resetForTesting();

    MinersService(MinersUpdated callback, SettingsService* settingsService,
                  std::shared_ptr<MinersTaskService> taskService);
    MinersService(const MinersService&) = delete;
    MinersService& operator=(const MinersService&) = delete;
    ~MinersService();

    // The known miners, in the order they were stored.
    const MinersMap& miners() const { return _storage.miners(); }
    const std::vector<NetworkRange>& networkRanges() const { return _networkRanges; }
    const RangesSelection& rangesSelection() const { return _rangesSelection; }
    // True from the start of the cycle until it is stopped (a planned tick
    // that has run, or is running, still counts).
    bool isCyclePlanned() const { return _cycleActive; }
    // True while the latest clean discovery (a hand-over, the re-scan) runs.
    bool isDiscoveringAfresh() const { return _discoveringAfresh; }

    // The front end's whole range list. Acted on when it holds a range or the
    // last accepted one did: it is accepted and a clean discovery starts,
    // handed to the task service before this returns. Throws (keeping the
    // last accepted list and the known miners) when the selected ranges hold
    // more than maxDiscoveryAddresses addresses, or a selected range cannot
    // be expanded.
    void setNetworkRanges(std::vector<NetworkRange> ranges, bool runAutoUpdate = true);

    // Discovers the selected ranges; with cleanCache the known miners are
    // forgotten first. With runAutoUpdate the cycle starts when it ends, also
    // when it fails (an abort leaves the cycle to the tick that started it).
    QCoro::Task<void> discoverMiners(bool cleanCache = false, bool runAutoUpdate = true);
    // Refreshes every known miner (the quick read when quiet), then calls back.
    QCoro::Task<void> updateSettings(bool quiet = false);
    // Unlocks every known miner, then calls back.
    QCoro::Task<void> unlockMiners(std::optional<QString> apiKey, std::optional<QString> password,
                                   bool skipUnlocked = false);

    // Operations by IP list: the known miners of the list (an empty list: all
    // of them), copied when requested. They call no callback.
    QCoro::Task<void> reboot(std::vector<QString> ips);
    QCoro::Task<void> restart(std::vector<QString> ips);
    QCoro::Task<void> start(std::vector<QString> ips);
    QCoro::Task<void> stop(std::vector<QString> ips);
    QCoro::Task<void> removeFirmware(std::vector<QString> ips);
    QCoro::Task<void> resetAutotuneProfiles(std::vector<QString> ips);
    QCoro::Task<void> toggleFindMiner(std::vector<QString> ips, bool on);
    QCoro::Task<void> changePools(std::vector<QString> ips, std::vector<std::optional<PoolChange>> changes);
    QCoro::Task<void> addApiKey(QString key, QString description, std::vector<QString> ips);
    QCoro::Task<void> removeApiKey(QString key, std::vector<QString> ips);
    QCoro::Task<void> changePassword(QString currentPassword, std::vector<QString> ips, QString newPassword);
    QCoro::Task<void> cloneSettings(std::vector<QString> ips, nlohmann::ordered_json settings);
    QCoro::Task<void> updateFirmware(QString firmwareFilePath, std::vector<QString> ips,
                                     std::optional<int> parallelLimit);

    // The known miners of the list, in the storage's order; all of them for an empty list.
    MinersMap minersFor(const std::vector<QString>& ips) const;

    // Cancels the settings subscription, clears the storage (disposing every
    // miner) and cancels the planned tick.
    void dispose();

private:
    // Deletes a timer from the event loop: a tick may replace the timer whose signal started it.
    struct LaterDeleter {
        void operator()(QTimer* timer) const;
    };

    // Waits for the operation; an abort is reported and gives false.
    static QCoro::Task<bool> ignoringAbort(QCoro::Task<void> operation);
    static void reportAbort();
    void notify();
    void onSettings(const AppSettings& settings);
    void startCycle();
    void stopCycle();
    void planTick(int count, std::chrono::milliseconds delay);
    static QCoro::Task<void> tick(std::shared_ptr<MinersService> self, int count);
    // The selected ranges as the IP-to-range map of a discovery.
    tsl::ordered_map<QString, NetworkRange> selectedAddresses() const;

    MinersUpdated _onMinersUpdated;
    SettingsService* _settingsService;
    std::shared_ptr<MinersTaskService> _taskService;
    MinersStorage _storage;
    std::unique_ptr<QTimer, LaterDeleter> _updateTimer;
    // The start of the cycle, waiting for the event loop.
    std::unique_ptr<QTimer, LaterDeleter> _pendingStart;
    std::vector<NetworkRange> _networkRanges;
    RangesSelection _rangesSelection;
    // Counts clean discoveries; a discovery that started before the latest one is overtaken.
    std::uint64_t _discoveryGeneration = 0;
    bool _discoveringAfresh = false;
    bool _cycleActive = false;
    // Changes at every start and stop of the cycle: a tick plans the next
    // one only while the cycle it ran in goes on.
    std::uint64_t _cycleEpoch = 0;
    // Running discoveries that start the cycle when they complete.
    int _cycleRestarts = 0;
    bool _disposed = false;
    bool _listening = false;
    StreamSubscription _settingsSubscription;
};
