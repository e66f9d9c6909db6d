/*
 * Holds the logging outputs and converts them to and from JSON, storing the two levels as level
 * names rather than enum numbers. Reading checks each name through logLevelFromName and fills
 * missing fields from defaults(). The folder in defaults() comes from
 * LoggingService::baseLoggingPath() at the first call.
 */
#include "toolkit_services/models/settings/logging_settings.h"

#include "toolkit_services/models/common/json_fields.h"
#include "toolkit_services/services/logging_service/logging_service.h"

using namespace json_fields;

namespace {

std::optional<LogLevel> optionalLevel(const nlohmann::ordered_json& json, const char* key) {
    // A missing key gives nullopt, which leads to the default level; only a string that is present
    // gets checked.
    const auto text = optionalString(json, key);
    if (!text) return std::nullopt;
    const auto level = logLevelFromName(*text);
    // An unrecognised name fails the read instead of falling back, and the message carries both
    // the key and the text.
    if (!level) fail(std::string("\"") + key + "\": unknown log level \"" + text->toStdString() + "\"");
    return level;
}

}  // namespace

const LoggingSettings& LoggingSettings::defaults() {
    // Because this is a static local, baseLoggingPath() is read only once, on the first call to
    // defaults() or fromJson. Later changes to that path do not reach this value.
    static const LoggingSettings value{256, LogLevel::off, LoggingService::baseLoggingPath(), LogLevel::off};
    return value;
}

LoggingSettings LoggingSettings::copyWith(std::optional<int64_t> memoryLogsLimit,
                                          std::optional<LogLevel> fileLoggingLevel,
                                          std::optional<QString> logFilesPath,
                                          std::optional<LogLevel> memoryLoggingLevel) const {
    return LoggingSettings{memoryLogsLimit.value_or(this->memoryLogsLimit),
                           fileLoggingLevel.value_or(this->fileLoggingLevel),
                           logFilesPath.value_or(this->logFilesPath),
                           memoryLoggingLevel.value_or(this->memoryLoggingLevel)};
}

nlohmann::ordered_json LoggingSettings::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["memoryLogsLimit"] = memoryLogsLimit;
    // Levels are written through logLevelName, which gives optionalLevel names it can map back
    // when reading.
    json["fileLoggingLevel"] = logLevelName(fileLoggingLevel).toStdString();
    json["logFilesPath"] = logFilesPath.toStdString();
    json["memoryLoggingLevel"] = logLevelName(memoryLoggingLevel).toStdString();
    return json;
}

LoggingSettings LoggingSettings::fromJson(const nlohmann::ordered_json& json) {
    requireObject(json, "LoggingSettings");
    const auto& d = defaults();
    // Fields fall back one by one; for example, an object holding only "memoryLogsLimit": 100
    // keeps both levels off and the default folder.
    return LoggingSettings{optionalInt(json, "memoryLogsLimit").value_or(d.memoryLogsLimit),
                           optionalLevel(json, "fileLoggingLevel").value_or(d.fileLoggingLevel),
                           optionalString(json, "logFilesPath").value_or(d.logFilesPath),
                           optionalLevel(json, "memoryLoggingLevel").value_or(d.memoryLoggingLevel)};
}
