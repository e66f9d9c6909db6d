/*
 * Sends every level method through one private log step, which checks the thread and the current
 * service and then builds the tags in a fixed order: the optional address, the logger name, then
 * the caller's tags.
 */
#include "toolkit_services/services/logging_service/app_logger.h"

#include "toolkit_services/services/logging_service/logging_service.h"

void AppLogger::t(const QString& message, std::exception_ptr error, std::optional<QString> ip) const {
    log(LogLevel::trace, message, ip, {}, error);
}

void AppLogger::d(const QString& message, const QStringList& tags) const {
    log(LogLevel::debug, message, std::nullopt, tags, nullptr);
}

void AppLogger::i(const QString& message, const QStringList& tags, std::optional<QString> ip) const {
    log(LogLevel::info, message, ip, tags, nullptr);
}

void AppLogger::w(const QString& message, std::optional<QString> ip, const QStringList& tags) const {
    log(LogLevel::warning, message, ip, tags, nullptr);
}

void AppLogger::e(const QString& message, std::exception_ptr error) const {
    log(LogLevel::error, message, std::nullopt, {}, error);
}

void AppLogger::log(LogLevel level, const QString& message, const std::optional<QString>& ip,
                    const QStringList& tags, const std::exception_ptr& error) const {
    // Events from other threads are dropped here, before the service is looked up, because the
    // service is used only on the main thread.
    if (!LoggingService::isMainThread()) return;
    auto* service = LoggingService::instance();
    // accepts() builds the outputs on first use, so an event no output wants skips building the
    // message and tags.
    if (!service || !service->accepts(level)) return;
    AppLogMessage logMessage;
    logMessage.message = message;
    if (ip) logMessage.tags.append(*ip);
    logMessage.tags.append(_name);
    logMessage.tags.append(tags);
    service->log(level, logMessage, error);
}
