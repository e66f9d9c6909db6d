/*
 * Filters plug-in log lines by level, copies each kept line to the application log, and stores it
 * with a timestamp under its iteration.
 */
#include "toolkit_services/models/tasks/implementations/install_firmware_task/plugin_log_records.h"

#include <algorithm>

#include "toolkit_services/services/logging_service/app_logger.h"

PluginLogRecords::PluginLogRecords(LogLevel memoryLoggingLevel)
    : _thresholdWeight(std::min(logLevelWeight(memoryLoggingLevel), logLevelWeight(LogLevel::info))) {}

LogLevel PluginLogRecords::levelOf(const QString& levelName) {
    // The name is lower-cased first, so "WARNING" matches. An unknown name becomes trace and is
    // dropped unless the threshold is at trace's weight.
    return logLevelFromName(levelName.toLower()).value_or(LogLevel::trace);
}

bool PluginLogRecords::add(int iteration, const QString& message, const QString& levelName, const QString& taskName,
                           const std::optional<QString>& ip) {
    const LogLevel level = levelOf(levelName);
    if (logLevelWeight(level) < _thresholdWeight) return false;
    // Logged at info whatever the record's own level is.
    AppLogger(LoggerNamesEnum::tasks).i(message, {taskName}, ip);
    // operator[] creates the iteration's list on its first record. The ordered map keeps
    // iterations in the order they first logged.
    _records[iteration].push_back(
        PluginLogRecord{QDateTime::currentDateTime(),
                        QStringLiteral("[") + logLevelName(level).toUpper() + QStringLiteral("] ") + message});
    return true;
}

std::vector<PluginLogRecord> PluginLogRecords::recordsOf(int iteration) const {
    auto it = _records.find(iteration);
    return it == _records.end() ? std::vector<PluginLogRecord>{} : it->second;
}
