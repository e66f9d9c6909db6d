#pragma once

#include <QString>

// The native firmware plug-in library. It is opened from an absolute path,
// never through the system's library search, once per path, and never closed.
class PluginLibrary {
public:
    // The callback the plug-in calls: (call identifier, event JSON).
    using Callback = void (*)(const char* callId, const char* eventJson);
    // An exported function: (call identifier, parameter JSON, callback) -> result JSON.
    using Function = const char* (*)(const char* callId, const char* paramJson, Callback callback);

    // Names another library file (tests); unset or empty: the default place.
    static constexpr const char* pathVariable = "TOOLKIT_FFI_PLUGIN_PATH";

    // "librust_ffi_plugin.so" on Linux, "rust_ffi_plugin.dll" on Windows.
    static QString fileName();
    // The file named by pathVariable (made absolute), else fileName() in the
    // folder of the executable.
    static QString path();

    // Opens the library at the absolute path (once) and binds the function.
    // Throws AppException when the file is missing, cannot be opened or lacks
    // the function. Thread-safe.
    static Function resolve(const QString& path, const char* functionName);
};
