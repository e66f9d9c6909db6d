/*
 * Writes a plug-in log event in its flat JSON form.
 */
#include "toolkit_services/plugin_support/log_event.h"

nlohmann::ordered_json LogEvent::toJson() const {
    return {{"event", "log"}, {"message", message.toStdString()}, {"logLevel", logLevel.toStdString()}};
}
