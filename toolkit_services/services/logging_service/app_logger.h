#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

#include "toolkit_services/services/logging_service/log_level.h"
#include "toolkit_services/services/logging_service/logger_names_enum.h"

// A named logger. It resolves the current logging service at every call, so a
// logger kept across a restart of the service writes to the new one. Events
// are dropped when there is no service or when called off the main thread.
class AppLogger {
public:
    explicit AppLogger(QString name) : _name(std::move(name)) {}
    explicit AppLogger(LoggerNamesEnum name) : _name(loggerName(name)) {}

    const QString& name() const { return _name; }

    // Tags: [ip][name].
    void t(const QString& message, std::exception_ptr error = nullptr,
           std::optional<QString> ip = std::nullopt) const;
    // Tags: [name][tags...].
    void d(const QString& message, const QStringList& tags = {}) const;
    // Tags: [ip][name][tags...].
    void i(const QString& message, const QStringList& tags = {},
           std::optional<QString> ip = std::nullopt) const;
    // Tags: [ip][name][tags...].
    void w(const QString& message, std::optional<QString> ip = std::nullopt,
           const QStringList& tags = {}) const;
    // Tags: [name].
    void e(const QString& message, std::exception_ptr error = nullptr) const;

private:
    void log(LogLevel level, const QString& message, const std::optional<QString>& ip,
             const QStringList& tags, const std::exception_ptr& error) const;

    QString _name;
};
