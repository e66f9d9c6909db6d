/*
 * Maps each level to a name and a weight through one table; every lookup is a linear scan over its
 * eleven entries.
 */
#include "toolkit_services/services/logging_service/log_level.h"

#include <array>
#include <utility>

namespace {

struct LevelInfo {
    LogLevel level;
    const char* name;
    int weight;
};

// An event passes an output when its weight is at least that of the output's level; for example, a
// warning (4000) reaches an output set to info (3000) but not one set to error (5000).
constexpr std::array<LevelInfo, 11> kLevels{{
    {LogLevel::all, "all", 0},
    {LogLevel::verbose, "verbose", 999},
    {LogLevel::trace, "trace", 1000},
    {LogLevel::debug, "debug", 2000},
    {LogLevel::info, "info", 3000},
    {LogLevel::warning, "warning", 4000},
    {LogLevel::error, "error", 5000},
    {LogLevel::wtf, "wtf", 5999},
    {LogLevel::fatal, "fatal", 6000},
    {LogLevel::nothing, "nothing", 9999},
    {LogLevel::off, "off", 10000},
}};

const LevelInfo& info(LogLevel level) {
    for (const auto& l : kLevels) {
        if (l.level == level) return l;
    }
    // A value missing from the table falls back to the last entry, "off".
    return kLevels.back();
}

}  // namespace

int logLevelWeight(LogLevel level) { return info(level).weight; }

QString logLevelName(LogLevel level) { return QString::fromLatin1(info(level).name); }

// The match is exact and case-sensitive, so "Info" gives no level.
std::optional<LogLevel> logLevelFromName(const QString& name) {
    for (const auto& l : kLevels) {
        if (name == QLatin1String(l.name)) return l.level;
    }
    return std::nullopt;
}
