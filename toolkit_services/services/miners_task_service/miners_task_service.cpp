/*
 * Runs miner operations as tasks. Each public operation builds a task, in several cases a
 * MultiTask that chains a change with a quiet unlock or reboot step, and hands it to
 * addTaskToQueue. That method ranks the task in _taskQueue, may abort a lower-priority current
 * task, and starts processingLoop when the queue was empty. The loop publishes each task as
 * current and runs it through runQueued, which completes the caller's completer. It then records
 * the task's non-quiet notifiable parts in the history stream. Credentials given to unlocks, and
 * the passwords devices took, are kept here and fed into later UnlockTasks.
 */
#include "toolkit_services/services/miners_task_service/miners_task_service.h"

#include <algorithm>
#include <exception>

#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/models/miners/implementations/quorrel.h"
#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/models/tasks/base/multi_task.h"
#include "toolkit_services/models/tasks/implementations/add_api_key_task.h"
#include "toolkit_services/models/tasks/implementations/change_password_task.h"
#include "toolkit_services/models/tasks/implementations/change_pools_task/change_pools_task.h"
#include "toolkit_services/models/tasks/implementations/conditional_reboot_restart_task.h"
#include "toolkit_services/models/tasks/implementations/discover_task.h"
#include "toolkit_services/models/tasks/implementations/find_miner_task.h"
#include "toolkit_services/models/tasks/implementations/install_firmware_task/restore_cvitek_firmware_task.h"
#include "toolkit_services/models/tasks/implementations/quorrel_clone_settings_task.h"
#include "toolkit_services/models/tasks/implementations/quorrel_configure_network/quorrel_configure_network_task.h"
#include "toolkit_services/models/tasks/implementations/reboot_task.h"
#include "toolkit_services/models/tasks/implementations/remove_api_key_task.h"
#include "toolkit_services/models/tasks/implementations/remove_firmware_task.h"
#include "toolkit_services/models/tasks/implementations/reset_autotune_profiles_task.h"
#include "toolkit_services/models/tasks/implementations/restart_task.h"
#include "toolkit_services/models/tasks/implementations/start_task.h"
#include "toolkit_services/models/tasks/implementations/stop_task.h"
#include "toolkit_services/models/tasks/implementations/unlock_task.h"
#include "toolkit_services/models/tasks/implementations/update_firmware_task.h"
#include "toolkit_services/models/tasks/implementations/update_statistics_task.h"
#include "toolkit_services/services/miner_discoverer/miner_discoverer.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "toolkit_services/util/detach.h"

namespace {

// Function-local static that holds the process-wide instance; it stays empty until initialize()
// runs, so instance() can return null.
std::shared_ptr<MinersTaskService>& currentTaskService() {
    static std::shared_ptr<MinersTaskService> instance;
    return instance;
}

// A settings change followed by the quiet reboot-or-restart step it asks for.
std::shared_ptr<MultiTask> withConditionalReboot(std::shared_ptr<MinersTaskBase> change) {
    // iterationsCount() is read here, before change is moved into the vector below, because the
    // moved-from pointer is null afterwards.
    auto reboot = TaskBase::create<ConditionalRebootRestartTask>(change->iterationsCount(), true);
    // The second vector marks index 1, the reboot step, as chained to the change at index 0.
    return TaskBase::create<MultiTask>(std::vector<std::shared_ptr<TaskBase>>{std::move(change), std::move(reboot)},
                                       std::vector<int>{1});
}

}  // namespace

std::shared_ptr<MinersTaskService> MinersTaskService::initialize(std::shared_ptr<MinerDiscoverer> discoverer,
                                                                 SettingsService* settingsService) {
    // Replacing the static drops only this holder's reference to the previous service.
    currentTaskService() = std::make_shared<MinersTaskService>(std::move(discoverer), settingsService);
    return currentTaskService();
}

std::shared_ptr<MinersTaskService> MinersTaskService::instance() { return currentTaskService(); }

MinersTaskService::MinersTaskService(std::shared_ptr<MinerDiscoverer> discoverer, SettingsService* settingsService)
    : _discoverer(std::move(discoverer)), _settingsService(settingsService) {}

MinersTaskService::~MinersTaskService() = default;

void MinersTaskService::removeTaskFromHistory(const std::shared_ptr<NotifiableTaskBase>& task) {
    // Works on a copy and publishes it as a new list; the list is published again even when the
    // task was not in it.
    History history = _taskHistoryController.value();
    const auto found = std::find(history.begin(), history.end(), task);
    if (found != history.end()) history.erase(found);
    _taskHistoryController.add(std::move(history));
}

// Only the current-task subject is closed; the queue, the history and any running loop are left as
// they are.
void MinersTaskService::dispose() { _currentTaskController.close(); }

QCoro::Task<std::any> MinersTaskService::addTaskToQueue(std::shared_ptr<TaskBase> task) {
    // Holds the service alive across the co_await below, whether or not the static still points at
    // it.
    auto self = shared_from_this();
    // Read before the push: a new processingLoop is started only when no task was waiting, because
    // a running loop takes waiting tasks itself. A loop removes its task from the queue before
    // running it, so a task handed over while another runs finds the queue empty and gets its own
    // loop.
    const bool wasEmpty = _taskQueue.empty();
    // The aborted task's loop ends (publishing none) before the new task is queued.
    if (auto current = _currentTaskController.value(); current && current->task->priority() < task->priority()) {
        current->task->abort();
    }
    auto queued = std::make_shared<QueuedTask>(QueuedTask{std::move(task), Completer<std::any>()});
    _taskQueue.push_back(queued);
    // Ranks by compareTo: priority 3 goes before priority 1, and between equal priorities the
    // earlier createdAt goes first; stable_sort keeps insertion order when compareTo returns 0.
    std::stable_sort(_taskQueue.begin(), _taskQueue.end(),
                     [](const auto& a, const auto& b) { return a->compareTo(*b) < 0; });
    if (wasEmpty) detach(processingLoop(self), QStringLiteral("Task processing"));
    // Suspends until runQueued completes the completer; an error set there is thrown here to the
    // caller.
    co_return co_await queued->completer.future();
}

QCoro::Task<void> MinersTaskService::processingLoop(std::shared_ptr<MinersTaskService> self) {
    // Runs until the queue is drained, taking the best-ranked task on each turn.
    while (!self->_taskQueue.empty()) {
        auto queued = self->_taskQueue.front();
        // Published as current while still queued, then removed by pointer identity, which erases
        // every copy of this pointer.
        self->_currentTaskController.add(queued);
        auto& queue = self->_taskQueue;
        queue.erase(std::remove(queue.begin(), queue.end(), queued), queue.end());
        co_await runQueued(queued);
        // Recorded only after its outcome has reached the caller, whether the task succeeded or
        // failed.
        self->recordInHistory(queued->task);
    }
    // Publishes null once this loop finds the queue empty.
    self->_currentTaskController.add(nullptr);
}

QCoro::Task<void> MinersTaskService::runQueued(std::shared_ptr<QueuedTask> queued) {
    std::any result;
    std::exception_ptr failure;
    try {
        result = co_await queued->task->startAny();
    } catch (...) {
        failure = std::current_exception();
    }
    // The error is caught into an exception_ptr so it reaches the caller through the completer
    // instead of escaping, and processingLoop goes on with the next task.
    if (failure) {
        queued->completer.completeError(failure);
        co_return;
    }
    queued->completer.complete(std::move(result));
    // dispose() is reached only after a successful run, and only after the caller's completer has
    // been completed.
    queued->task->dispose();
}

void MinersTaskService::recordInHistory(const std::shared_ptr<TaskBase>& task) {
    std::vector<std::shared_ptr<TaskBase>> candidates;
    // A composite task is recorded through its parts, not as itself; a MultiTask of a pool change
    // and a quiet reboot step adds only the pool change.
    if (const auto* tasks = task->compositeTasks()) {
        candidates = *tasks;
    } else {
        candidates.push_back(task);
    }
    for (const auto& candidate : candidates) {
        auto notifiable = std::dynamic_pointer_cast<NotifiableTaskBase>(candidate);
        // Parts that are not notifiable, or are quiet, are skipped.
        if (!notifiable || notifiable->quiet()) continue;
        History history = _taskHistoryController.value();
        history.push_back(std::move(notifiable));
        // Each recorded part is a separate publication of a new list, so a composite with two
        // recorded parts notifies listeners twice.
        _taskHistoryController.add(std::move(history));
    }
}

std::optional<UnlockSettings> MinersTaskService::unlockSettings() const {
    // Own settings service first, then the global one, then the built-in defaults.
    if (_settingsService) return _settingsService->currentSettings().unlock;
    if (auto* settings = SettingsService::instance()) return settings->currentSettings().unlock;
    return AppSettings::defaults().unlock;
}

QCoro::Task<void> MinersTaskService::runOperation(std::shared_ptr<TaskBase> task) {
    auto self = shared_from_this();
    // A failure of the task is rethrown here and reaches the operation's caller.
    co_await addTaskToQueue(std::move(task));
}

QCoro::Task<void> MinersTaskService::updateSummary(MinersMap miners, bool quiet) {
    co_await runOperation(TaskBase::create<UpdateStatisticsTask>(std::move(miners), quiet));
}

QCoro::Task<void> MinersTaskService::unlock(MinersMap miners, std::optional<QString> apiKey,
                                            std::optional<QString> password, bool quiet, bool skipUnlocked) {
    // Stored before filtering and before the task runs, so later fall-backs use them even when
    // this unlock fails.
    _lastPassword = password;
    _lastApiKey = apiKey;
    if (skipUnlocked) {
        MinersMap locked;
        // Keeps only the miners whose unlocked() is false; if all are unlocked, the task still
        // runs with an empty map.
        for (const auto& [ip, miner] : miners) {
            if (!miner->unlocked()) locked.insert({ip, miner});
        }
        miners = std::move(locked);
    }
    // Blank fields: the fall-backs of a re-scan, the taken passwords first.
    co_await runOperation(TaskBase::create<UnlockTask>(std::move(miners), std::move(password), std::move(apiKey),
                                                     unlockSettings(), quiet, UnlockTask::Given::typed,
                                                     _takenPasswords));
}

QCoro::Task<void> MinersTaskService::reboot(MinersMap miners) {
    co_await runOperation(TaskBase::create<RebootTask>(std::move(miners)));
}

QCoro::Task<void> MinersTaskService::restart(MinersMap miners) {
    co_await runOperation(TaskBase::create<RestartTask>(std::move(miners)));
}

QCoro::Task<void> MinersTaskService::start(MinersMap miners) {
    co_await runOperation(TaskBase::create<StartTask>(std::move(miners)));
}

QCoro::Task<void> MinersTaskService::stop(MinersMap miners) {
    co_await runOperation(TaskBase::create<StopTask>(std::move(miners)));
}

QCoro::Task<void> MinersTaskService::toggleFindMiner(MinersMap miners, bool on) {
    co_await runOperation(TaskBase::create<FindMinerTask>(std::move(miners), on));
}

QCoro::Task<void> MinersTaskService::removeFirmware(MinersMap miners) {
    co_await runOperation(TaskBase::create<RemoveFirmwareTask>(std::move(miners)));
}

QCoro::Task<void> MinersTaskService::updateFirmware(MinersMap miners, QString firmwareFilePath,
                                                    std::optional<int> parallelLimit) {
    co_await runOperation(
        TaskBase::create<UpdateFirmwareTask>(std::move(miners), std::move(firmwareFilePath), parallelLimit));
}

QCoro::Task<void> MinersTaskService::resetAutotuneProfiles(MinersMap miners) {
    // miners is copied here because the restart step needs the same map.
    auto reset = TaskBase::create<ResetAutotuneProfilesTask>(miners);
    auto restart = TaskBase::create<RestartTask>(std::move(miners), true);
    co_await runOperation(TaskBase::create<MultiTask>(
        std::vector<std::shared_ptr<TaskBase>>{std::move(reset), std::move(restart)}));
}

QCoro::Task<void> MinersTaskService::changePools(MinersMap miners, std::vector<std::optional<PoolChange>> pools) {
    co_await runOperation(
        withConditionalReboot(TaskBase::create<ChangePoolsTask>(std::move(miners), std::move(pools))));
}

QCoro::Task<void> MinersTaskService::cloneSettings(MinersMap miners, nlohmann::ordered_json settings) {
    co_await runOperation(
        withConditionalReboot(TaskBase::create<QuorrelCloneSettingsTask>(std::move(miners), std::move(settings))));
}

QCoro::Task<void> MinersTaskService::quorrelConfigureNetwork(MinersMap miners, NetworkChanges changes) {
    co_await runOperation(
        withConditionalReboot(TaskBase::create<QuorrelConfigureNetworkTask>(std::move(miners), std::move(changes))));
}

QCoro::Task<void> MinersTaskService::changePassword(MinersMap miners, QString currentPassword, QString newPassword) {
    // Keeps the service alive so that _takenPasswords can still be written after the await.
    auto self = shared_from_this();
    auto change = TaskBase::create<ChangePasswordTask>(miners, std::move(currentPassword), newPassword);
    // Chained: a miner whose password did not change keeps its session.
    auto unlock = TaskBase::create<UnlockTask>(miners, newPassword, std::nullopt, unlockSettings(), true);
    // The failure is held rather than rethrown at once, so rememberTakenPasswords runs on every
    // outcome, including when only some devices took the new password.
    std::exception_ptr failure;
    try {
        co_await runOperation(TaskBase::create<MultiTask>(
            std::vector<std::shared_ptr<TaskBase>>{std::move(change), std::move(unlock)}, std::vector<int>{1}));
    } catch (...) {
        failure = std::current_exception();
    }
    rememberTakenPasswords(miners, newPassword);
    // The original error reaches the caller only after the taken passwords are stored.
    if (failure) std::rethrow_exception(failure);
}

void MinersTaskService::rememberTakenPasswords(const MinersMap& miners, const QString& password) {
    // The driver holds what the device took, even when the unlock after the change failed.
    for (const auto& [ip, miner] : miners) {
        // Only Quorrel drivers report a taken password, so other miner types are never recorded.
        const auto* quorrel = dynamic_cast<const Quorrel*>(miner.get());
        // With newPassword "abc", a Quorrel reporting takenPassword() "abc" is stored under its
        // address; one still reporting its old password is not.
        if (quorrel && quorrel->takenPassword() == password) _takenPasswords.insert(ip, password);
    }
}

QCoro::Task<void> MinersTaskService::addApiKey(MinersMap miners, QString key, QString description) {
    // key is copied into the add step and then moved into the quiet unlock step that logs in with
    // it; _lastApiKey is left unchanged.
    auto add = TaskBase::create<AddApiKeyTask>(miners, key, std::move(description));
    // Chained: a miner that did not take the key keeps its session.
    auto unlock =
        TaskBase::create<UnlockTask>(std::move(miners), std::nullopt, std::move(key), unlockSettings(), true);
    co_await runOperation(TaskBase::create<MultiTask>(
        std::vector<std::shared_ptr<TaskBase>>{std::move(add), std::move(unlock)}, std::vector<int>{1}));
}

QCoro::Task<void> MinersTaskService::removeApiKey(MinersMap miners, QString key) {
    // The removed key can not unlock any more: fall back to the password or
    // the configured methods.
    std::optional<QString> apiKey = _lastApiKey == key ? std::nullopt : _lastApiKey;
    // miners is copied because the unlock step takes the same map.
    auto remove = TaskBase::create<RemoveApiKeyTask>(miners, std::move(key));
    // Chained: a miner that still holds the key keeps its session.
    auto unlock = TaskBase::create<UnlockTask>(std::move(miners), _lastPassword, std::move(apiKey), unlockSettings(),
                                               true, UnlockTask::Given::remembered, _takenPasswords);
    co_await runOperation(TaskBase::create<MultiTask>(
        std::vector<std::shared_ptr<TaskBase>>{std::move(remove), std::move(unlock)}, std::vector<int>{1}));
}

QCoro::Task<std::vector<std::shared_ptr<Miner>>> MinersTaskService::discoverMiners(std::vector<QString> ips,
                                                                                   MinersMap existingMiners,
                                                                                   IpRanges ipRanges, int priority) {
    // Keeps the service alive through the awaits below.
    auto self = shared_from_this();
    // Read once here and given to the chained unlock; the later separate unlock reads the settings
    // again.
    const auto settings = unlockSettings();
    auto discover = TaskBase::create<DiscoverTask>(_discoverer, std::move(ips), existingMiners, priority,
                                                   std::move(ipRanges));
    // discover stays referenced after tasks is moved, so its results can be read once the chain
    // has finished.
    std::vector<std::shared_ptr<TaskBase>> tasks{discover};
    std::vector<int> chained;
    // The restore step is added when there are no unlock settings or the flag is unset or true;
    // only an explicit false leaves it out.
    if (!settings || settings->restoreCvitekFirmware.value_or(true)) {
        // chained takes the index the new step is about to get: with both steps added, tasks is
        // discover, restore, unlock and chained is {1, 2}; without restore and with no existing
        // miners, it is {1}.
        chained.push_back(static_cast<int>(tasks.size()));
        tasks.push_back(TaskBase::create<RestoreCvitekFirmwareTask>(MinersMap{}, existingMiners));
    }
    // The chained unlock runs only on a fresh scan with no existing miners.
    if (existingMiners.empty()) {
        chained.push_back(static_cast<int>(tasks.size()));
        tasks.push_back(TaskBase::create<UnlockTask>(MinersMap{}, _lastPassword, _lastApiKey, settings, true,
                                                     UnlockTask::Given::remembered, _takenPasswords));
    }
    // The result is not used; a task error propagates from here and skips everything after it.
    co_await addTaskToQueue(TaskBase::create<MultiTask>(std::move(tasks), chained));

    std::vector<std::shared_ptr<Miner>> found;
    // Gathers the miners in the order iterationResults() yields them; the index is unused.
    for (const auto& [index, miner] : discover->iterationResults()) found.push_back(miner);

    // With existing miners the chain had no unlock step, so found miners not yet tried are
    // unlocked separately, keyed by ip().
    if (!existingMiners.empty()) {
        MinersMap notUnlocked;
        for (const auto& miner : found) {
            if (!miner->unlockAttempted) notUnlocked.insert({miner->ip(), miner});
        }
        // No unlock task is queued when every found miner already had an attempt, or when none was
        // found.
        if (!notUnlocked.empty()) {
            co_await runOperation(TaskBase::create<UnlockTask>(std::move(notUnlocked), _lastPassword, _lastApiKey,
                                                               unlockSettings(), true,
                                                               UnlockTask::Given::remembered, _takenPasswords));
        }
    }
    co_return found;
}
