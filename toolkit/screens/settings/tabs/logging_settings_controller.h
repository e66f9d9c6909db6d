#pragma once

#include <QString>

#include <memory>

#include "toolkit/screens/common/app_input_controller.h"
#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/util/stream_subject.h"

// The logging group of the "Notifications & Logging" tab: the log folder,
// the two levels and the "Memory buffer limit" field.
class LoggingSettingsController {
public:
    explicit LoggingSettingsController(const AppSettings& settings);
    ~LoggingSettingsController();

    StreamSubject<QString> logFilesPathStream;
    StreamSubject<LogLevel> fileLoggingLevelStream;
    StreamSubject<LogLevel> memoryLoggingLevelStream;
    const std::shared_ptr<AppInputController> memoryLogsLimitInput;
    const LoggingSettings& logging() const { return _logging; }

    void setSettings(const AppSettings& settings);
    LoggingSettings getUpdatedValue();
    void dispose();

private:
    LoggingSettings _logging;
};
