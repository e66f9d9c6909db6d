#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

#include "toolkit_services/services/logging_service/app_log_message.h"
#include "toolkit_services/services/logging_service/log_level.h"

// One logged event as the outputs receive it.
struct LogRecord {
    LogLevel level = LogLevel::info;
    std::chrono::system_clock::time_point time;
    AppLogMessage message;
    // The text form of the attached error, when the event carries one.
    std::optional<QString> errorText;

    // The printed lines: time, "[", level letter, "]", tag string, message;
    // then the error's text form on a line of its own when there is one.
    QStringList lines() const;
};
