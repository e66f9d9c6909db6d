/*
 * Installs firmware on each miner through plugin calls run on a pool limited to the thread count.
 * During each iteration, the plugin's progress and log events reach the iteration's progress and
 * the task's log records through a callback that holds only a weak reference to the task. The
 * install is repeated up to the attempts limit, with the attempt number in its parameters; after
 * the last failure it logs a warning and throws. The settings are read once, when the task is
 * built.
 */
#include "toolkit_services/models/tasks/implementations/install_firmware_task/install_firmware_task.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/plugin_support/ffi_event.h"
#include "toolkit_services/plugin_support/plugin_call_pool.h"
#include "toolkit_services/plugin_support/plugin_library.h"
#include "toolkit_services/plugin_support/rust_ffi_plugin_bindings.h"
#include "toolkit_services/services/isolate_service/isolated_callback.h"
#include "toolkit_services/services/settings_service/settings_service.h"

namespace {

int threadLimit(std::int64_t threadsCount) {
    // Clamps to the int range so a 64-bit count cannot overflow; for example, 5000000000 becomes
    // 2147483647.
    return static_cast<int>(std::clamp<std::int64_t>(threadsCount, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
}

AppSettings currentSettings() {
    auto* service = SettingsService::instance();
    // Without a settings service the defaults are used, so construction does not depend on the
    // service.
    return service ? service->currentSettings() : AppSettings::defaults();
}

}  // namespace

// The base task's thread limit and the call pool both use the same clamped count.
InstallFirmwareTask::InstallFirmwareTask(MinersMap miners, InstallFirmwareTaskParam param, std::int64_t threadsCount)
    : VoidResultMinersTask(std::move(miners), false, QStringLiteral("Install firmware"), true, threadLimit(threadsCount)),
      _param(std::move(param)),
      _logRecords(currentSettings().logging.memoryLoggingLevel),
      _settings(currentSettings()),
      _calls(std::make_shared<PluginCallPool>(threadLimit(threadsCount))) {}

InstallFirmwareTask::~InstallFirmwareTask() = default;

void InstallFirmwareTask::handleEvent(int index, const FfiEvent& event) {
    if (const auto* progress = event.as<ProgressEvent>()) {
        // Progress events set the iteration's bar; log events are stored with the task's name and
        // the iteration's address.
        setIterationProgress(index, progress->value);
    } else if (const auto* log = event.as<LogEvent>()) {
        _logRecords.add(index, log->message, log->logLevel, name(), getIpByIteration(index));
    }
    // A result sent as an event is not the result: only the returned one counts.
}

QCoro::Task<void> InstallFirmwareTask::iterate(int index, std::shared_ptr<Miner> miner) {
    auto self = std::static_pointer_cast<InstallFirmwareTask>(shared_from_this());
    std::weak_ptr<InstallFirmwareTask> weak = self;
    // The callback locks a weak pointer, so an event that arrives after the task is gone is
    // dropped and does not keep the task alive.
    IsolatedCallback<FfiEvent> callback([weak, index](const FfiEvent& event) {
        if (auto task = weak.lock()) task->handleEvent(index, event);
    });
    std::exception_ptr failure;
    try {
        // The miner's range timeouts come first in the list, then the app-wide ones.
        const std::vector<std::optional<NetworkTimeoutSettings>> timeouts{miner->networkRange().timeouts(),
                                                                          _settings.timeouts};
        for (int attempt = 1; attempt <= attempts; ++attempt) {
            const InstallFirmwareParam param = _param.toFfiParam(miner->ip(), attempt, timeouts);
            // The bindings are built again on each attempt from the library path and copied into
            // the call.
            const RustFfiPluginBindings bindings(PluginLibrary::path());
            const ResultEvent result = co_await _calls->run(
                [bindings, param](const FfiCallSinks& sinks) { return bindings.installFirmware(param, sinks); },
                callback.sendPort(), param.callTimeout(_settings.isolates.isolateTaskTimeoutDuration()));
            // A successful attempt stops the repeats; a failed attempt before the last is repeated
            // without any log.
            if (result.isOk) break;
            if (attempt == attempts) {
                _logRecords.add(index, result.message, QStringLiteral("warning"), name(), getIpByIteration(index));
                throw AppException(result.message);
            }
        }
    } catch (...) {
        // Every failure is caught, so the callback is disposed and the progress completed before
        // the failure is rethrown.
        failure = std::current_exception();
    }
    callback.dispose();
    // Progress is set to full even on failure, so the bar ends either way.
    setIterationProgress(index, 1.0);
    if (failure) std::rethrow_exception(failure);
}
