/*
 * Serializes a progress fraction as a "progress" event, with the fraction under "message".
 */
#include "toolkit_services/plugin_support/progress_event.h"

nlohmann::ordered_json ProgressEvent::toJson() const { return {{"event", "progress"}, {"message", value}}; }
