#pragma once

#include <QString>

#include <optional>

// Log levels; an output passes an event whose weight is at least its level's.
enum class LogLevel { all, verbose, trace, debug, info, warning, error, wtf, fatal, nothing, off };

int logLevelWeight(LogLevel level);
// The JSON text: the value's name.
QString logLevelName(LogLevel level);
std::optional<LogLevel> logLevelFromName(const QString& name);
