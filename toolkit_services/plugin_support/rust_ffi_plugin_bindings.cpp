/*
 * Calls the firmware plug-in's exported functions and routes the events the plug-in sends back to
 * the caller's sinks. runMinerHandler() resolves the function, serializes the parameter and
 * registers the sinks under a fresh random identifier in a process-wide table. It then passes that
 * identifier and the static ffiCallback to the plug-in, and ffiCallback looks the identifier up to
 * find the sinks for each event. A Registration object removes the entry when the call returns or
 * throws, and events that arrive after that are dropped. The JSON the plug-in returns is parsed
 * into a ResultEvent.
 */
#include "toolkit_services/plugin_support/rust_ffi_plugin_bindings.h"

#include <QRandomGenerator>

#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/plugin_support/plugin_library.h"
#include "toolkit_services/util/bounded_json_parser.h"

namespace {

// The sinks of the calls in progress, by call identifier. One table for all
// threads, so a callback from a thread the plug-in made itself finds its call.
class HandlerTable {
public:
    // Registers the sinks under a new identifier and gives the identifier.
    std::string add(std::shared_ptr<const FfiCallSinks> sinks) {
        std::lock_guard lock(_mutex);
        std::string id;
        // Draws again, under the lock, until the identifier is unused, so two registered calls
        // never share one.
        do {
            id = RustFfiPluginBindings::makeCallIdentifier();
        } while (_handlers.contains(id));
        _handlers.emplace(id, std::move(sinks));
        return id;
    }
    void remove(const std::string& id) {
        std::lock_guard lock(_mutex);
        _handlers.erase(id);
    }
    // Returns a shared copy, so a callback keeps its sinks alive even if the call removes its
    // entry at the same time.
    std::shared_ptr<const FfiCallSinks> find(const std::string& id) const {
        std::lock_guard lock(_mutex);
        auto it = _handlers.find(id);
        return it == _handlers.end() ? nullptr : it->second;
    }
    int size() const {
        std::lock_guard lock(_mutex);
        return static_cast<int>(_handlers.size());
    }

private:
    mutable std::mutex _mutex;
    std::map<std::string, std::shared_ptr<const FfiCallSinks>> _handlers;
};

HandlerTable& handlers() {
    // Never deleted, so a late callback during shutdown still finds a table.
    static auto* table = new HandlerTable();
    return *table;
}

// Removes the identifier however the call ends.
class Registration {
public:
    explicit Registration(std::string id) : _id(std::move(id)) {}
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    ~Registration() {
        // An empty identifier marks a call that was never registered, so there is nothing to
        // remove.
        if (!_id.empty()) handlers().remove(_id);
    }

private:
    std::string _id;
};

void sendDebug(const FfiCallSinks& sinks, const QString& text) {
    if (sinks.debug) sinks.debug(text);
}

}  // namespace

RustFfiPluginBindings::RustFfiPluginBindings(QString libraryPath) : _libraryPath(std::move(libraryPath)) {}

ResultEvent RustFfiPluginBindings::installFirmware(const InstallFirmwareParam& param, const FfiCallSinks& sinks) const {
    return runMinerHandler("install_firmware", param, sinks);
}

ResultEvent RustFfiPluginBindings::restoreCvitekFirmware(const RestoreCvitekFirmwareParam& param,
                                                         const FfiCallSinks& sinks) const {
    return runMinerHandler("restore_cvitek_firmware", param, sinks);
}

ResultEvent RustFfiPluginBindings::runMinerHandler(const char* functionName, const MinerHandlerParam& param,
                                                   const FfiCallSinks& sinks) const {
    // Throws before any identifier is made.
    const PluginLibrary::Function function = PluginLibrary::resolve(_libraryPath, functionName);
    const std::string paramText = param.toJsonText();

    std::string id;
    if (sinks.event) {
        // Only calls with an event sink are registered. The others get an unregistered identifier,
        // so ffiCallback finds no sinks for their events and drops them.
        id = handlers().add(std::make_shared<const FfiCallSinks>(sinks));
    } else {
        id = makeCallIdentifier();
    }
    Registration registration(sinks.event ? id : std::string());

    try {
        const char* returned = function(id.c_str(), paramText.c_str(), &RustFfiPluginBindings::ffiCallback);
        if (!returned) throw std::runtime_error("The firmware plug-in returned no result");
        // Copied at once; the text stays the plug-in's.
        const std::string text(returned);
        nlohmann::ordered_json json;
        try {
            json = BoundedJsonParser::parse(text);
        } catch (const std::exception&) {
            // Only the first 200 characters of the returned text go into the error.
            throw std::runtime_error("The firmware plug-in returned a result that is not JSON: " +
                                     text.substr(0, 200));
        }
        if (!json.is_object() || !json.contains("message")) {
            throw std::runtime_error("The firmware plug-in returned a result without \"message\": " +
                                     text.substr(0, 200));
        }
        // A missing or mistyped "isOk" or inner "message" throws here and also ends as an error
        // result.
        return ResultEvent::fromMessageJson(json["message"]);
    } catch (...) {
        const QString error = errorText(std::current_exception());
        // No stack traces in C++: that place stays empty.
        sendDebug(sinks, QStringLiteral("Error during ffi call: ") + error + QStringLiteral("\n\n"));
        return ResultEvent{false, error};
    }
}

void RustFfiPluginBindings::ffiCallback(const char* callId, const char* eventJson) noexcept {
    try {
        if (!callId) return;
        const auto sinks = handlers().find(callId);
        // Unknown identifiers are ignored without a debug line, such as those of calls that have
        // returned or were never registered.
        if (!sinks) return;
        try {
            if (!eventJson) throw std::invalid_argument("the event text is missing");
            // An event that FfiEvent::parse returns empty for is skipped silently. Only a thrown
            // parse error produces a debug line.
            if (auto event = FfiEvent::parse(eventJson); event && sinks->event) sinks->event(*event);
        } catch (...) {
            sendDebug(*sinks, QStringLiteral("Callback error: could not parse ffi event. Skip callback invocation\n") +
                                  errorText(std::current_exception()) + QStringLiteral("\n\n"));
        }
    } catch (...) {
        // Nothing may cross the plug-in's C frames.
    }
}

std::string RustFfiPluginBindings::makeCallIdentifier() {
    std::string id(16, ' ');
    // The upper bound is exclusive, so each character takes a value from 89 through 121.
    for (char& c : id) c = static_cast<char>(QRandomGenerator::global()->bounded(89, 122));
    return id;
}

int RustFfiPluginBindings::registeredCount() { return handlers().size(); }

QStringList RustFfiPluginBindings::logTags() {
    return {QStringLiteral("Install firmware"), QStringLiteral("rust ffi")};
}
