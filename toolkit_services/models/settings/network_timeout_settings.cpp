/*
 * Holds per-operation network timeouts in seconds, where any field may be absent. It copies them
 * to and from JSON without filling gaps. An absent field means this value does not set it, which
 * lets a range override only some fields. The numbers 10, 30, 500, 120 and 15 appear only in
 * defaults().
 */
#include "toolkit_services/models/settings/network_timeout_settings.h"

#include "toolkit_services/models/common/json_fields.h"

using namespace json_fields;

const NetworkTimeoutSettings& NetworkTimeoutSettings::defaults() {
    // The aggregate fields go in this order: detectConnection, updateConnection, sendFile, send,
    // receive.
    static const NetworkTimeoutSettings value{10.0, 30.0, 500.0, 120.0, 15.0};
    return value;
}

NetworkTimeoutSettings NetworkTimeoutSettings::copyWith(std::optional<double> detectConnection,
                                                        std::optional<double> updateConnection,
                                                        std::optional<double> sendFile,
                                                        std::optional<double> send,
                                                        std::optional<double> receive) const {
    NetworkTimeoutSettings copy = *this;
    // Assigning the optional sets the field, while a nullopt argument leaves it alone, so copyWith
    // can never clear a field.
    if (detectConnection) copy.detectConnection = detectConnection;
    if (updateConnection) copy.updateConnection = updateConnection;
    if (sendFile) copy.sendFile = sendFile;
    if (send) copy.send = send;
    if (receive) copy.receive = receive;
    return copy;
}

nlohmann::ordered_json NetworkTimeoutSettings::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    // Each key is assigned whether or not its field is set, so all five keys always appear in the
    // output.
    json["detectConnection"] = fromOptionalDouble(detectConnection);
    json["updateConnection"] = fromOptionalDouble(updateConnection);
    json["sendFile"] = fromOptionalDouble(sendFile);
    json["send"] = fromOptionalDouble(send);
    json["receive"] = fromOptionalDouble(receive);
    return json;
}

NetworkTimeoutSettings NetworkTimeoutSettings::fromJson(const nlohmann::ordered_json& json) {
    requireObject(json, "NetworkTimeoutSettings");
    // No defaults are filled in here; {"send": 60} gives send 60 and leaves the other four absent.
    return NetworkTimeoutSettings{
        optionalDouble(json, "detectConnection"), optionalDouble(json, "updateConnection"),
        optionalDouble(json, "sendFile"), optionalDouble(json, "send"), optionalDouble(json, "receive")};
}
