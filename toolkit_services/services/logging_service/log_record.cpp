/*
 * Formats a record as its printed lines; the level shows as the first letter of its name,
 * upper-cased, such as "W" for warning.
 */
#include "toolkit_services/services/logging_service/log_record.h"

#include "toolkit_services/util/date_time_format.h"

QStringList LogRecord::lines() const {
    QString first = formatLocalDateTime(time, 'T');
    first += QLatin1Char('[');
    first += logLevelName(level).left(1).toUpper();
    first += QLatin1Char(']');
    first += message.toString();
    QStringList out{first};
    if (errorText) out.append(*errorText);
    return out;
}
