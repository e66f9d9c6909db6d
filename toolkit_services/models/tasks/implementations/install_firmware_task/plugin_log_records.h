#pragma once

#include <QString>

#include <tsl/ordered_map.h>

#include <optional>
#include <vector>

#include "toolkit_services/models/tasks/implementations/install_firmware_task/plugin_log_record.h"
#include "toolkit_services/services/logging_service/log_level.h"

// The log records of a plug-in task: iteration index to its records in
// arrival order. Records below the lower of the memory logging level and
// info are dropped, so info and above are always kept. Main thread only.
class PluginLogRecords {
public:
    explicit PluginLogRecords(LogLevel memoryLoggingLevel);

    // The level whose name equals levelName in any letter case; trace for an unknown name.
    static LogLevel levelOf(const QString& levelName);

    // Keeps (now, "[LEVEL] message") under the iteration unless its level is
    // dropped, and logs the message at info on "tasks", tagged with the task's
    // name, for the address when one is given. Returns whether it was kept.
    bool add(int iteration, const QString& message, const QString& levelName, const QString& taskName,
             const std::optional<QString>& ip);

    const tsl::ordered_map<int, std::vector<PluginLogRecord>>& records() const { return _records; }
    // The records of one iteration (empty when there are none).
    std::vector<PluginLogRecord> recordsOf(int iteration) const;

private:
    int _thresholdWeight;
    tsl::ordered_map<int, std::vector<PluginLogRecord>> _records;
};
