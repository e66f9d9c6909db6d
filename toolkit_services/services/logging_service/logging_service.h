#pragma once

#include <QString>

#include <chrono>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit_services/services/logging_service/app_log_message.h"
#include "toolkit_services/services/logging_service/app_logger.h"
#include "toolkit_services/services/logging_service/log_level.h"
#include "toolkit_services/services/logging_service/log_record.h"
#include "toolkit_services/services/logging_service/logger_names_enum.h"
#include "toolkit_services/util/stream_subscription.h"

class SettingsService;
class QFile;

// The process-wide logging service (main thread only). Its outputs (log file,
// ring buffer, console) are built at the first logged event from the current
// logging settings; every settings change published after initialize()
// restarts the service: new start time, empty ring buffer, new log file.
class LoggingService {
public:
    ~LoggingService();
    LoggingService(const LoggingService&) = delete;
    LoggingService& operator=(const LoggingService&) = delete;

    // Creates the service when there is none, remembers the settings service
    // when none is remembered, and follows its settings.
    static void initialize(SettingsService* settingsService, bool printToConsole);
    // The current service, or nullptr.
    static LoggingService* instance();
    // Forgets and destroys the current service (flushes and closes the file).
    static void dispose();
    // Disposes and forgets the remembered settings service too.
    static void resetForTesting();

    // True on the application's main thread (the thread of the
    // QCoreApplication); the logging service is used only there.
    static bool isMainThread();

    // The default log folder (the logFilesPath of LoggingSettings::defaults()).
    // Unless set: "logs" under the per-user cache directory, or "logs".
    static void setBaseLoggingPath(QString path);
    static QString baseLoggingPath();

    AppLogger getOrCreateLogger(LoggerNamesEnum name);

    std::chrono::system_clock::time_point startTime() const { return _startTime; }
    bool printToConsole() const { return _printToConsole; }
    // The ring buffer's events, oldest first (empty before the first event).
    std::vector<LogRecord> memoryEvents() const;
    // The log file of this run of the service.
    QString logFilePath() const;

    // Whether an event of the level reaches any output (builds the outputs
    // when not built yet). Lets callers skip building what would be dropped.
    bool accepts(LogLevel level) noexcept;

    // Hands one event to the outputs. Never throws.
    void log(LogLevel level, const AppLogMessage& message, const std::exception_ptr& error) noexcept;

private:
    LoggingService(bool printToConsole);

    struct Output {
        LogLevel level;
        enum class Kind { file, memory, console } kind;
    };

    void buildOutputs();
    void write(const Output& output, const LogRecord& record);

    std::chrono::system_clock::time_point _startTime;
    bool _printToConsole;
    bool _built = false;
    QString _logFilePath;
    size_t _memoryLimit = 0;
    std::unique_ptr<std::deque<LogRecord>> _memory;
    std::unique_ptr<QFile> _file;
    bool _fileFailed = false;
    std::vector<Output> _outputs;
    StreamSubscription _settingsSubscription;
};
