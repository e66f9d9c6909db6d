#pragma once

#include <QString>
#include <QStringList>

#include <string>

#include "toolkit_services/plugin_support/ffi_call_sinks.h"
#include "toolkit_services/plugin_support/install_firmware_param.h"
#include "toolkit_services/plugin_support/restore_cvitek_firmware_param.h"
#include "toolkit_services/plugin_support/result_event.h"

// The calls into the native firmware plug-in. Each operation blocks the
// calling thread for the whole install or restore of one miner; run it on a
// thread of its own (PluginCallPool), never on the main thread or a device
// worker. Thread-safe.
class RustFfiPluginBindings {
public:
    // The library at this absolute path (PluginLibrary::path()).
    explicit RustFfiPluginBindings(QString libraryPath);

    // Call "install_firmware" / "restore_cvitek_firmware". The events the
    // plug-in sends during the call go to sinks.event. A library that cannot
    // be opened or lacks the function throws AppException before the call;
    // any other failure (no result, a result that is not the result JSON)
    // answers isOk false with the error's text and a debug line.
    ResultEvent installFirmware(const InstallFirmwareParam& param, const FfiCallSinks& sinks = {}) const;
    ResultEvent restoreCvitekFirmware(const RestoreCvitekFirmwareParam& param, const FfiCallSinks& sinks = {}) const;

    // The one callback handed to every call. Events for identifiers not
    // registered (a call that has returned) are ignored. Never throws.
    static void ffiCallback(const char* callId, const char* eventJson) noexcept;

    // 16 characters, each drawn from the code points 89 to 121.
    static std::string makeCallIdentifier();
    // Calls running now (test hook).
    static int registeredCount();
    // The tags of the bridge's log lines.
    static QStringList logTags();

private:
    ResultEvent runMinerHandler(const char* functionName, const MinerHandlerParam& param,
                                const FfiCallSinks& sinks) const;

    QString _libraryPath;
};
