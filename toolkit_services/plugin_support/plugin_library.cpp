/*
 * Loads the native plug-in library and looks up its exported functions, caching both in one
 * process-wide table keyed by absolute path and guarded by one mutex. path() picks the file: the
 * environment variable's file when it is set, else fileName() beside the executable. resolve()
 * takes that path and a function name; it opens the library on first use and returns the cached
 * pointer on later calls.
 */
#include "toolkit_services/plugin_support/plugin_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QtGlobal>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "toolkit_services/exceptions/app_exception.h"

namespace {

// One table entry. The library stays null until a load succeeds, so a failed load leaves an empty
// entry that the next resolve() tries again.
struct Loaded {
    std::unique_ptr<QLibrary> library;
    std::map<std::string, PluginLibrary::Function> functions;
};

std::mutex& libraryMutex() {
    static std::mutex mutex;
    return mutex;
}

// Opened libraries by absolute path; never unloaded (QLibrary's destructor does not unload).
std::map<QString, Loaded>& libraries() {
    // Allocated and never deleted, so the table and the libraries it holds outlive static
    // destruction.
    static auto* loaded = new std::map<QString, Loaded>();
    return *loaded;
}

}  // namespace

QString PluginLibrary::fileName() {
#if defined(Q_OS_WIN)
    return QStringLiteral("rust_ffi_plugin.dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("librust_ffi_plugin.dylib");
#else
    return QStringLiteral("librust_ffi_plugin.so");
#endif
}

QString PluginLibrary::path() {
    const QString configured = qEnvironmentVariable(pathVariable);
    // A relative value is made absolute against the current working directory, so "lib/x.so" names
    // a different file for each working directory.
    if (!configured.isEmpty()) return QFileInfo(configured).absoluteFilePath();
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(fileName());
}

PluginLibrary::Function PluginLibrary::resolve(const QString& path, const char* functionName) {
    const QFileInfo file(path);
    // Checked before the lock is taken. A relative path throws even when the file exists.
    if (!file.isAbsolute() || !file.isFile()) {
        throw AppException(QStringLiteral("Firmware plug-in library not found: %1").arg(path));
    }
    std::lock_guard lock(libraryMutex());
    auto& entry = libraries()[file.absoluteFilePath()];
    if (!entry.library) {
        auto library = std::make_unique<QLibrary>(file.absoluteFilePath());
        if (!library->load()) {
            throw AppException(QStringLiteral("Could not load the firmware plug-in library %1: %2")
                                   .arg(path, library->errorString()));
        }
        entry.library = std::move(library);
    }
    if (auto it = entry.functions.find(functionName); it != entry.functions.end()) return it->second;
    auto function = reinterpret_cast<Function>(entry.library->resolve(functionName));
    if (!function) {
        throw AppException(QStringLiteral("The firmware plug-in library %1 has no function \"%2\"")
                               .arg(path, QString::fromLatin1(functionName)));
    }
    entry.functions.emplace(functionName, function);
    return function;
}
