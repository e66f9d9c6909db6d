/*
 * Gives each logger enum value the text used as that logger's name and tag.
 */
#include "toolkit_services/services/logging_service/logger_names_enum.h"

QString loggerName(LoggerNamesEnum name) {
    switch (name) {
        case LoggerNamesEnum::exceptions: return QStringLiteral("exceptions");
        case LoggerNamesEnum::isolate: return QStringLiteral("isolate");
        case LoggerNamesEnum::tasks: return QStringLiteral("tasks");
        case LoggerNamesEnum::minerDiscoverer: return QStringLiteral("minerDiscoverer");
    }
    // Reached only for a value outside the listed enumerators, which gives an empty name.
    return QString();
}
