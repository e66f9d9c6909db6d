/*
 * Clones a settings map onto QuorrelOS miners. Each iteration checks whether the miner's current
 * settings already contain the map and skips the miner if so. Otherwise it sends the whole map and
 * passes the miner and the device's restart answer on to the restart step.
 */
#include "toolkit_services/models/tasks/implementations/quorrel_clone_settings_task.h"

#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/exceptions/task_skip_exception.h"
#include "toolkit_services/models/miners/implementations/quorrel.h"
#include "toolkit_services/services/logging_service/app_logger.h"

using nlohmann::ordered_json;

namespace {

// Equality of JSON values where object keys may come in any order.
bool sameValue(const ordered_json& a, const ordered_json& b) {
    // Two objects match when they have the same keys with matching values, in any order; for
    // example, {"a":1,"b":2} matches {"b":2,"a":1}.
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto other = b.find(it.key());
            if (other == b.end() || !sameValue(it.value(), *other)) return false;
        }
        return true;
    }
    // Arrays must match position by position, so [1,2] and [2,1] differ.
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!sameValue(a[i], b[i])) return false;
        }
        return true;
    }
    // Values of mixed kinds and plain scalars fall back to the library's own equality.
    return a == b;
}

// This is a partial match: only the clone's keys are checked, and nested objects recurse, so the
// miner may hold extra keys at any object depth. For example, clone {"pool":{"url":"x"}} holds in
// {"pool":{"url":"x","user":"y"},"fan":50}. An array value, however, must match whole.
bool configuredIn(const ordered_json& clone, const ordered_json& settings) {
    for (auto it = clone.begin(); it != clone.end(); ++it) {
        const auto current = settings.find(it.key());
        if (current == settings.end()) return false;
        if (it.value().is_object()) {
            if (!current->is_object() || !configuredIn(it.value(), *current)) return false;
        } else if (!sameValue(it.value(), *current)) {
            return false;
        }
    }
    return true;
}

}  // namespace

QuorrelCloneSettingsTask::QuorrelCloneSettingsTask(MinersMap miners, ordered_json settings, bool quiet)
    : VoidResultMinersTask(std::move(miners), quiet, QStringLiteral("Clone settings")),
      _settings(std::move(settings)) {}

bool QuorrelCloneSettingsTask::isAlreadyConfigured(const ordered_json& clone,
                                                   const std::optional<ordered_json>& minerSettings) {
    if (!minerSettings || !minerSettings->is_object() || !clone.is_object()) return false;
    // An empty clone object has no keys to fail, so it counts as configured and every miner is
    // skipped.
    return configuredIn(clone, *minerSettings);
}

QCoro::Task<MinerRestartPair> QuorrelCloneSettingsTask::iterate(int, std::shared_ptr<Miner> miner) {
    auto quorrel = std::dynamic_pointer_cast<Quorrel>(miner);
    if (!quorrel) throw AppException(QStringLiteral("This operation is not supported"));
    const AppLogger logger(LoggerNamesEnum::tasks);
    // Throws TaskSkipException instead of returning, so no restart pair is produced for this
    // miner.
    if (isAlreadyConfigured(_settings, quorrel->settings())) {
        logger.t(QStringLiteral("Clone settings is not required. Skip iteration"), nullptr, miner->ip());
        throw TaskSkipException(QStringLiteral("Skipped: Miner is already configured with this settings."));
    }
    logger.t(QStringLiteral("Process settings clone"), nullptr, miner->ip());
    // Sends the full map, not only the keys that differ.
    const MinerRestartResponse response = co_await quorrel->updateSettings(_settings);
    logger.t(QStringLiteral("Restart response after settings clone: ") +
                 (response.restartRequired() ? QStringLiteral("true") : QStringLiteral("false")),
             nullptr, miner->ip());
    co_return MinerRestartPair(miner, response);
}
