/*
 * Runs the native plug-in's CVITEK restore once for each miner that needs it, and always hands the
 * miner on. Calls go through a call pool sized by the task's parallel limit. The plug-in's events
 * reach handleEvent through an isolated callback: progress becomes the iteration's fraction and
 * log lines become records. Failed results and errors are recorded or logged and then swallowed,
 * so the chain goes on.
 */
#include "toolkit_services/models/tasks/implementations/install_firmware_task/restore_cvitek_firmware_task.h"

#include <exception>

#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/extensions/network_timeout_iterator_extension.h"
#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/models/miners/implementations/antminer.h"
#include "toolkit_services/plugin_support/ffi_event.h"
#include "toolkit_services/plugin_support/plugin_call_pool.h"
#include "toolkit_services/plugin_support/plugin_library.h"
#include "toolkit_services/plugin_support/restore_cvitek_firmware_param.h"
#include "toolkit_services/plugin_support/rust_ffi_plugin_bindings.h"
#include "toolkit_services/services/isolate_service/isolated_callback.h"
#include "toolkit_services/services/logging_service/app_logger.h"
#include "toolkit_services/services/settings_service/settings_service.h"

namespace {

// Falls back to the default settings when no settings service exists, so the task can be built
// without one.
AppSettings restoreSettings() {
    auto* service = SettingsService::instance();
    return service ? service->currentSettings() : AppSettings::defaults();
}

}  // namespace

RestoreCvitekFirmwareTask::RestoreCvitekFirmwareTask(MinersMap miners, MinersMap existingMiners)
    : VoidResultMinersTask(std::move(miners), true, QStringLiteral("Restore CVITEK firmware")),
      _existingMiners(std::move(existingMiners)),
      _logRecords(restoreSettings().logging.memoryLoggingLevel),
      _settings(restoreSettings()),
      _calls(std::make_shared<PluginCallPool>(parallelExecutionsLimit())) {}

RestoreCvitekFirmwareTask::~RestoreCvitekFirmwareTask() = default;

bool RestoreCvitekFirmwareTask::isExistingMiner(const std::shared_ptr<Miner>& miner) const {
    if (!miner) return false;
    auto it = _existingMiners.find(miner->ip());
    // Compares pointers, not contents, so an equal but separate Miner at the same address counts
    // as new and may be restored.
    return it != _existingMiners.end() && it->second == miner;
}

bool RestoreCvitekFirmwareTask::needsRestore(const std::shared_ptr<Miner>& miner) const {
    // A null miner or a non-Antminer casts to null and is never restored.
    const auto* antminer = dynamic_cast<const Antminer*>(miner.get());
    return antminer && antminer->isCvitek() && !isExistingMiner(miner);
}

void RestoreCvitekFirmwareTask::handleEvent(int index, const FfiEvent& event) {
    if (const auto* progress = event.as<ProgressEvent>()) {
        setIterationProgress(index, progress->value);
    } else if (const auto* log = event.as<LogEvent>()) {
        _logRecords.add(index, log->message, log->logLevel, name(), getIpByIteration(index));
    }
    // A result sent as an event is not the result: only the returned one counts.
}

QCoro::Task<std::shared_ptr<Miner>> RestoreCvitekFirmwareTask::iterate(int index, std::shared_ptr<Miner> miner) {
    // A skipped miner is returned at once, and its progress is not set.
    if (!needsRestore(miner)) co_return miner;
    auto self = std::static_pointer_cast<RestoreCvitekFirmwareTask>(shared_from_this());
    // The callback holds only a weak pointer, so an event that arrives after the task is gone is
    // dropped instead of reaching a destroyed task.
    std::weak_ptr<RestoreCvitekFirmwareTask> weak = self;
    IsolatedCallback<FfiEvent> callback([weak, index](const FfiEvent& event) {
        if (auto task = weak.lock()) task->handleEvent(index, event);
    });
    try {
        // The range's time-outs come first, so they take priority over the application's. With one
        // attempt they are not scaled; the install time-out is twice the send time-out.
        const std::vector<std::optional<NetworkTimeoutSettings>> timeouts{miner->networkRange().timeouts(),
                                                                          _settings.timeouts};
        RestoreCvitekFirmwareParam param;
        param.ip = miner->ip();  // as discovered, port included
        param.sshPort = 22;
        param.connectionTimeoutSec = getValueFromSettingsList(timeouts, &NetworkTimeoutSettings::updateConnection);
        param.installFwTimeoutSec = getValueFromSettingsList(timeouts, &NetworkTimeoutSettings::send) * 2;
        const RustFfiPluginBindings bindings(PluginLibrary::path());
        const ResultEvent result = co_await _calls->run(
            [bindings, param](const FfiCallSinks& sinks) { return bindings.restoreCvitekFirmware(param, sinks); },
            callback.sendPort(), param.callTimeout(_settings.isolates.isolateTaskTimeoutDuration()));
        // A failed result is kept as a warning record instead of being thrown, so the iteration
        // still succeeds.
        if (!result.isOk) {
            _logRecords.add(index, result.message, QStringLiteral("warning"), name(), getIpByIteration(index));
        }
    } catch (...) {
        AppLogger(LoggerNamesEnum::tasks)
            .w(QStringLiteral("Error restore CVITEK fw: ") + errorText(std::current_exception()) + QStringLiteral("\n"),
               getIpByIteration(index), {name()});
    }
    // Reached after a success and after a caught error alike. The callback is released, and the
    // fraction is forced to 1.0 even if no progress event arrived.
    callback.dispose();
    setIterationProgress(index, 1.0);
    co_return miner;
}
