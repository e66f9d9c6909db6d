/*
 * Converts the JSON text a plug-in sends into an FfiEvent and back. parse reads the text with
 * BoundedJsonParser and hands the tree to fromJson. fromJson reads the "event" text and builds a
 * log, progress or result event from "message". member and textOf throw std::invalid_argument that
 * names the missing or mistyped key.
 */
#include "toolkit_services/plugin_support/ffi_event.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "toolkit_services/util/bounded_json_parser.h"

namespace {

// Returns a reference into object, so the result is valid only as long as object is.
const nlohmann::ordered_json& member(const nlohmann::ordered_json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) throw std::invalid_argument(std::string("the event has no \"") + key + "\"");
    return *it;
}

QString textOf(const nlohmann::ordered_json& value, const char* what) {
    if (!value.is_string()) throw std::invalid_argument(std::string("the event's ") + what + " is not a text");
    return QString::fromStdString(value.get<std::string>());
}

}  // namespace

std::optional<FfiEvent> FfiEvent::parse(std::string_view text) {
    return fromJson(BoundedJsonParser::parse(text));
}

std::optional<FfiEvent> FfiEvent::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) throw std::invalid_argument("the event is not a JSON object");
    const auto& kind = member(json, "event");
    if (!kind.is_string()) throw std::invalid_argument("the event's \"event\" is not a text");
    const auto name = kind.get<std::string>();
    if (name == "log") {
        const auto& message = member(json, "message");
        if (!message.is_object()) throw std::invalid_argument("the log event's \"message\" is not an object");
        // The log's fields are nested one level down, {"message": {"message": ..., "logLevel":
        // ...}}, unlike the flat form that toJson writes.
        return FfiEvent(LogEvent{textOf(member(message, "message"), "message"),
                                 textOf(member(message, "logLevel"), "logLevel")});
    }
    if (name == "progress") {
        const auto& value = member(json, "message");
        if (!value.is_number()) throw std::invalid_argument("the progress event's \"message\" is not a number");
        // Example: 1.7 becomes 1.0, and -0.2 becomes 0.0.
        return FfiEvent(ProgressEvent{std::clamp(value.get<double>(), 0.0, 1.0)});
    }
    if (name == "result") return FfiEvent(ResultEvent::fromMessageJson(member(json, "message")));
    // An unknown event name is not an error: it yields no event, so the caller can skip it.
    return std::nullopt;
}

nlohmann::ordered_json FfiEvent::toJson() const {
    // Each alternative supplies its own toJson, and visit picks the one for the type held.
    return std::visit([](const auto& event) { return event.toJson(); }, _value);
}
