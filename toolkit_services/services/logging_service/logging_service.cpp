/*
 * Keeps one process-wide logging service in an atomic pointer, with the settings service it
 * follows held beside it. initialize() creates the service and subscribes to settings; each change
 * published later disposes it and calls initialize() again. Outputs are built lazily, on the first
 * accepts(), log() or getOrCreateLogger() call, from the logging settings current at that moment.
 * log() then filters by level weight and hands one LogRecord to each output that passes: the file,
 * the console, or a deque trimmed to the memory limit.
 */
#include "toolkit_services/services/logging_service/logging_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "toolkit_services/util/date_time_format.h"

namespace {

std::atomic<LoggingService*> gService{nullptr};
// Kept across restarts and cleared only by resetForTesting(), so the restart listener can pass it
// back into initialize().
SettingsService* gSettingsService = nullptr;

// The base path has its own mutex, so setBaseLoggingPath() and baseLoggingPath() may run on any
// thread.
std::mutex gBasePathMutex;
std::optional<QString> gBasePath;

}  // namespace

LoggingService::LoggingService(bool printToConsole)
    : _startTime(std::chrono::system_clock::now()), _printToConsole(printToConsole) {}

LoggingService::~LoggingService() {
    // Cancelled first, so the listener cannot dispose and re-create the service while this one is
    // being torn down.
    _settingsSubscription.cancel();
    if (_file) {
        _file->flush();
        _file->close();
    }
}

bool LoggingService::isMainThread() {
    // With no QCoreApplication this is false, so every event is dropped.
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void LoggingService::initialize(SettingsService* settingsService, bool printToConsole) {
    // Only the first non-null settings service is kept; later ones are ignored until
    // resetForTesting().
    if (!gSettingsService) gSettingsService = settingsService;
    // A second call while a service exists changes nothing more.
    if (gService.load()) return;
    auto* service = new LoggingService(printToConsole);
    gService.store(service);
    if (!gSettingsService) return;
    // The value a first listener receives inside listen() is the current one: no restart.
    auto subscribing = std::make_shared<bool>(true);
    service->_settingsSubscription =
        gSettingsService->settings().listen([subscribing, printToConsole](const AppSettings&) {
            if (*subscribing) return;
            // dispose() must run first, because initialize() returns early while a service exists.
            dispose();
            initialize(gSettingsService, printToConsole);
        });
    *subscribing = false;
}

LoggingService* LoggingService::instance() { return gService.load(); }

// The exchange clears instance() before the destructor flushes and closes the file.
void LoggingService::dispose() { delete gService.exchange(nullptr); }

void LoggingService::resetForTesting() {
    dispose();
    gSettingsService = nullptr;
}

void LoggingService::setBaseLoggingPath(QString path) {
    std::lock_guard lock(gBasePathMutex);
    gBasePath = std::move(path);
}

QString LoggingService::baseLoggingPath() {
    std::lock_guard lock(gBasePathMutex);
    // Computed once, on first read, and kept; for example, an empty cache location gives the
    // relative path "logs".
    if (!gBasePath) {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        gBasePath = cache.isEmpty() ? QStringLiteral("logs") : QDir(cache).filePath(QStringLiteral("logs"));
    }
    return *gBasePath;
}

AppLogger LoggingService::getOrCreateLogger(LoggerNamesEnum name) {
    // Building here means a logger handed out already has outputs behind it; the logger itself
    // holds only the name.
    if (!_built) buildOutputs();
    return AppLogger(name);
}

std::vector<LogRecord> LoggingService::memoryEvents() const {
    // Null until the outputs are built.
    if (!_memory) return {};
    return std::vector<LogRecord>(_memory->begin(), _memory->end());
}

QString LoggingService::logFilePath() const {
    // Once built, the stored path is returned; before that it is recomputed from the settings
    // current now.
    if (_built) return _logFilePath;
    const LoggingSettings& settings =
        gSettingsService ? gSettingsService->settings().value().logging : LoggingSettings::defaults();
    QString name = formatLocalDateTime(_startTime, ' ');
    // Colons in the formatted start time become dashes, so 12:30:05 becomes 12-30-05 and the name
    // stays valid on file systems that reject colons.
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    return QDir(settings.logFilesPath).filePath(name + QStringLiteral(".log"));
}

void LoggingService::buildOutputs() {
    if (_built) return;
    // A copy, so the values stay fixed for the whole build.
    const LoggingSettings settings =
        gSettingsService ? gSettingsService->settings().value().logging : LoggingSettings::defaults();
    // Taken before _built is set, because logFilePath() computes the path only while _built is
    // false.
    _logFilePath = logFilePath();
    // Set before any output opens, so a file that fails to open is not retried on later events.
    _built = true;
    if (!_memory) {
        // A limit of zero or below becomes 0, which makes the memory output keep nothing.
        _memoryLimit = settings.memoryLogsLimit > 0 ? static_cast<size_t>(settings.memoryLogsLimit) : 0;
        _memory = std::make_unique<std::deque<LogRecord>>();
    }
    if (settings.fileLoggingLevel != LogLevel::off) {
        auto file = std::make_unique<QFile>(_logFilePath);
        const QString folder = QFileInfo(_logFilePath).absolutePath();
        // mkpath creates every missing parent folder and is true when the folder already exists.
        const bool folderReady = QDir().mkpath(folder);
        // Created for the user alone, as the settings file is.
        if (folderReady && file->open(QIODevice::WriteOnly | QIODevice::Append,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            _file = std::move(file);
            _outputs.push_back({settings.fileLoggingLevel, Output::Kind::file});
        } else {
            // Logging goes on without the file; say so once.
            const QString reason =
                folderReady ? file->errorString() : QStringLiteral("cannot create folder %1").arg(folder);
            const QByteArray text =
                QStringLiteral("Could not open log file %1: %2\n").arg(_logFilePath, reason).toLocal8Bit();
            std::fputs(text.constData(), stderr);
        }
    }
    if (settings.memoryLoggingLevel != LogLevel::off) {
        _outputs.push_back({settings.memoryLoggingLevel, Output::Kind::memory});
    }
    // The console level is fixed at info, whatever the settings say.
    if (_printToConsole) _outputs.push_back({LogLevel::info, Output::Kind::console});
}

// Any exception while building or checking is swallowed and read as not accepted.
bool LoggingService::accepts(LogLevel level) noexcept {
    try {
        if (!_built) buildOutputs();
        const int weight = logLevelWeight(level);
        for (const auto& output : _outputs) {
            if (weight >= logLevelWeight(output.level)) return true;
        }
    } catch (...) {
    }
    return false;
}

void LoggingService::log(LogLevel level, const AppLogMessage& message,
                         const std::exception_ptr& error) noexcept {
    try {
        // Checked again because log() is public and can be called without an AppLogger.
        if (!isMainThread()) return;
        if (!_built) buildOutputs();
        const int weight = logLevelWeight(level);
        bool passes = false;
        // This pre-pass avoids building the record and the error text when no output wants the
        // event.
        for (const auto& output : _outputs) passes = passes || weight >= logLevelWeight(output.level);
        if (!passes) return;
        LogRecord record;
        record.level = level;
        record.time = std::chrono::system_clock::now();
        record.message = message;
        if (error) record.errorText = errorText(error);
        for (const auto& output : _outputs) {
            if (weight >= logLevelWeight(output.level)) write(output, record);
        }
    } catch (...) {
    }
}

void LoggingService::write(const Output& output, const LogRecord& record) {
    switch (output.kind) {
        case Output::Kind::memory:
            // Registered but kept empty when the limit is 0.
            if (_memoryLimit == 0) return;
            // Keeps only the newest _memoryLimit records; with a limit of 3, a fourth push drops
            // the oldest.
            _memory->push_back(record);
            while (_memory->size() > _memoryLimit) _memory->pop_front();
            return;
        case Output::Kind::file: {
            // After the first failed write, the file output stays silent for the life of this
            // service, so the failure is reported to stderr only once.
            if (!_file || _fileFailed) return;
            QByteArray bytes;
            for (const auto& line : record.lines()) {
                bytes += line.toUtf8();
                bytes += '\n';
            }
            // Flushed after every record, so the file holds each event as soon as it is logged.
            if (_file->write(bytes) != bytes.size() || !_file->flush()) {
                _fileFailed = true;
                const QByteArray text =
                    QStringLiteral("Could not write log file %1: %2\n").arg(_logFilePath, _file->errorString()).toLocal8Bit();
                std::fputs(text.constData(), stderr);
            }
            return;
        }
        case Output::Kind::console:
            // Each line goes to stdout, and stdout is flushed once per record.
            for (const auto& line : record.lines()) {
                const QByteArray bytes = line.toUtf8() + '\n';
                std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
            }
            std::fflush(stdout);
            return;
    }
}
