#pragma once

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>
#include <tsl/ordered_map.h>

#include <any>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit_services/models/network_range/network_range.h"
#include "toolkit_services/models/tasks/base/miners_task/miners_task_base.h"
#include "toolkit_services/models/tasks/base/notifiable_task_base.h"
#include "toolkit_services/models/tasks/implementations/change_pools_task/pool_change.h"
#include "toolkit_services/models/tasks/implementations/quorrel_configure_network/miner_network_config_change.h"
#include "toolkit_services/models/tasks/implementations/unlock_task.h"
#include "toolkit_services/services/miners_task_service/queued_task.h"
#include "toolkit_services/util/stream_subject.h"

class Miner;
class MinerDiscoverer;
class SettingsService;

// The process-wide task service (main thread). It builds the operation tasks
// and their chains, starts every task it is handed at once, publishes the
// current task and the history of finished tasks that are not quiet, and
// remembers the credentials of the last unlock.
//
// A task handed over is the current task within the call that hands it over.
// A handed-over task of higher priority aborts the current one first; the
// aborted task's caller receives the TaskAbortException (its iterations run
// on) before the new task becomes current. Each operation completes when its
// task's outcome arrives and fails with the task's error.
class MinersTaskService : public std::enable_shared_from_this<MinersTaskService> {
public:
    using History = std::vector<std::shared_ptr<NotifiableTaskBase>>;
    using NetworkChanges = tsl::ordered_map<QString, MinerNetworkConfigChange>;
    using IpRanges = tsl::ordered_map<QString, NetworkRange>;

    // Creates a service and makes it the process-wide instance (each call a
    // new one; an earlier one lives on while its tasks run).
    static std::shared_ptr<MinersTaskService> initialize(std::shared_ptr<MinerDiscoverer> discoverer,
                                                         SettingsService* settingsService);
    // The current instance, or null.
    static std::shared_ptr<MinersTaskService> instance();

    MinersTaskService(std::shared_ptr<MinerDiscoverer> discoverer, SettingsService* settingsService);
    MinersTaskService(const MinersTaskService&) = delete;
    MinersTaskService& operator=(const MinersTaskService&) = delete;
    ~MinersTaskService();

    // The current task, or null.
    std::shared_ptr<QueuedTask> currentTask() const { return _currentTaskController.value(); }
    // A first listener receives the current value at once.
    StreamSubject<std::shared_ptr<QueuedTask>>& currentTaskStream() { return _currentTaskController; }
    // The finished tasks that are not quiet, oldest first.
    const History& taskHistory() const { return _taskHistoryController.value(); }
    StreamSubject<History>& taskHistoryStream() { return _taskHistoryController; }
    // Removes the first occurrence and publishes the list again.
    void removeTaskFromHistory(const std::shared_ptr<NotifiableTaskBase>& task);
    // Tasks handed over and not yet taken by a processing loop.
    const std::vector<std::shared_ptr<QueuedTask>>& taskQueue() const { return _taskQueue; }

    // The credentials given to the last unlock (also when absent).
    const std::optional<QString>& lastPassword() const { return _lastPassword; }
    const std::optional<QString>& lastApiKey() const { return _lastApiKey; }
    // The new password of each address whose device took a password change;
    // every later unlock but one with a typed password or key tries it first.
    const UnlockTask::TakenPasswords& takenPasswords() const { return _takenPasswords; }

    // Closes the current-task subject; the instance stays usable.
    void dispose();

    // Starts any task and gives its outcome: the overall result (empty for a
    // task without one), or the task's error.
    QCoro::Task<std::any> addTaskToQueue(std::shared_ptr<TaskBase> task);

    // Operations over miners maps (IP text to miner).
    QCoro::Task<void> updateSummary(MinersMap miners, bool quiet);
    QCoro::Task<void> unlock(MinersMap miners, std::optional<QString> apiKey, std::optional<QString> password,
                             bool quiet = false, bool skipUnlocked = false);
    QCoro::Task<void> reboot(MinersMap miners);
    QCoro::Task<void> restart(MinersMap miners);
    QCoro::Task<void> start(MinersMap miners);
    QCoro::Task<void> stop(MinersMap miners);
    QCoro::Task<void> toggleFindMiner(MinersMap miners, bool on);
    QCoro::Task<void> removeFirmware(MinersMap miners);
    QCoro::Task<void> updateFirmware(MinersMap miners, QString firmwareFilePath, std::optional<int> parallelLimit);
    QCoro::Task<void> resetAutotuneProfiles(MinersMap miners);
    // Three slots; none leaves a slot unchanged.
    QCoro::Task<void> changePools(MinersMap miners, std::vector<std::optional<PoolChange>> pools);
    QCoro::Task<void> cloneSettings(MinersMap miners, nlohmann::ordered_json settings);
    QCoro::Task<void> quorrelConfigureNetwork(MinersMap miners, NetworkChanges changes);
    QCoro::Task<void> changePassword(MinersMap miners, QString currentPassword, QString newPassword);
    QCoro::Task<void> addApiKey(MinersMap miners, QString key, QString description);
    QCoro::Task<void> removeApiKey(MinersMap miners, QString key);

    // Discovers the addresses (each must have its range in ipRanges) as the
    // chain "Discover Miners" [, "Restore CVITEK firmware"] [, "Unlock"], then
    // unlocks the found miners that had no unlock attempt when existingMiners
    // is not empty. Gives the miners found, in the order they were found.
    // A found miner is unlocked with the fall-backs of UnlockTask (the last
    // unlock's password or key remembered).
    QCoro::Task<std::vector<std::shared_ptr<Miner>>> discoverMiners(std::vector<QString> ips,
                                                                    MinersMap existingMiners, IpRanges ipRanges,
                                                                    int priority = 0);

private:
    static QCoro::Task<void> processingLoop(std::shared_ptr<MinersTaskService> self);
    static QCoro::Task<void> runQueued(std::shared_ptr<QueuedTask> queued);
    void recordInHistory(const std::shared_ptr<TaskBase>& task);
    // Hands the task over and waits for its outcome, dropping the result.
    QCoro::Task<void> runOperation(std::shared_ptr<TaskBase> task);
    std::optional<UnlockSettings> unlockSettings() const;
    void rememberTakenPasswords(const MinersMap& miners, const QString& password);

    std::shared_ptr<MinerDiscoverer> _discoverer;
    SettingsService* _settingsService;
    std::vector<std::shared_ptr<QueuedTask>> _taskQueue;
    StreamSubject<std::shared_ptr<QueuedTask>> _currentTaskController{nullptr};
    StreamSubject<History> _taskHistoryController{History{}};
    std::optional<QString> _lastPassword;
    std::optional<QString> _lastApiKey;
    UnlockTask::TakenPasswords _takenPasswords;
};
