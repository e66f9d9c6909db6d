/*
 * Builds the bracketed tag prefix, and the full text that a log record prints after its level
 * letter.
 */
#include "toolkit_services/services/logging_service/app_log_message.h"

QString AppLogMessage::tagString() const {
    QString out;
    for (const auto& tag : tags) {
        out += QLatin1Char('[');
        out += tag;
        out += QLatin1Char(']');
    }
    return out;
}

QString AppLogMessage::toString() const { return tagString() + message; }
