#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>
#include <variant>

#include "toolkit_services/plugin_support/log_event.h"
#include "toolkit_services/plugin_support/progress_event.h"
#include "toolkit_services/plugin_support/result_event.h"

// One event that the plug-in sends through its callback.
class FfiEvent {
public:
    using Value = std::variant<LogEvent, ProgressEvent, ResultEvent>;

    FfiEvent(Value value) : _value(std::move(value)) {}

    const Value& value() const { return _value; }
    template <typename T>
    const T* as() const {
        return std::get_if<T>(&_value);
    }

    // The event of a JSON object by its "event" value: "log", "progress" or
    // "result"; none for any other value. Throws std::invalid_argument (or a
    // nlohmann::json exception) when the text is not a JSON object or a part
    // is missing or of the wrong type. A progress value is held within 0..1.
    static std::optional<FfiEvent> parse(std::string_view text);
    static std::optional<FfiEvent> fromJson(const nlohmann::ordered_json& json);

    // The event's text form (a log event flat).
    nlohmann::ordered_json toJson() const;

    bool operator==(const FfiEvent&) const = default;

private:
    Value _value;
};
