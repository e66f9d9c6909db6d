/*
 * Turns JSON into DeviceDescription values and rejects wrong types or out-of-range values with
 * std::invalid_argument. fromJson checks a single device object. listFromJson accepts either an
 * object holding "devices" or a bare array, runs fromJson on each entry and expands any "count"
 * into copies on consecutive IPv4 loopback addresses.
 */
#include "tools/device_simulator/device_description.h"

#include <QHostAddress>

#include <stdexcept>

namespace device_simulator {

namespace {

// A missing key and an explicit null both give an empty string, so callers treat them alike; any
// other non-string value throws.
QString optionalText(const nlohmann::ordered_json& json, const char* key) {
    if (!json.contains(key) || json[key].is_null()) return {};
    if (!json[key].is_string()) throw std::invalid_argument(std::string("device: \"") + key + "\" must be a text");
    return QString::fromStdString(json[key].get<std::string>());
}

}  // namespace

DeviceDescription DeviceDescription::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) throw std::invalid_argument("device: must be an object");
    DeviceDescription description;
    description.family = optionalText(json, "family");
    // Because only isEmpty() is checked, a "family" given as an empty text is rejected just like a
    // missing one.
    if (description.family.isEmpty()) throw std::invalid_argument("device: \"family\" is required");
    description.name = optionalText(json, "name");
    description.address = optionalText(json, "address");
    if (json.contains("ports") && !json["ports"].is_null()) {
        if (!json["ports"].is_object()) throw std::invalid_argument("device: \"ports\" must be an object");
        for (const auto& [role, port] : json["ports"].items()) {
            // Each port is range-checked before the cast to quint16, so 70000 or -1 throw instead
            // of wrapping; 0 is accepted.
            if (!port.is_number_integer() || port.get<int>() < 0 || port.get<int>() > 65535) {
                throw std::invalid_argument("device: port of \"" + role + "\" must be an integer 0..65535");
            }
            description.ports[QString::fromStdString(role)] = static_cast<quint16>(port.get<int>());
        }
    }
    if (json.contains("config") && !json["config"].is_null()) {
        if (!json["config"].is_object()) throw std::invalid_argument("device: \"config\" must be an object");
        description.config = json["config"];
    }
    if (json.contains("faults") && !json["faults"].is_null()) {
        if (!json["faults"].is_array()) throw std::invalid_argument("device: \"faults\" must be an array");
        for (const auto& f : json["faults"]) description.faults.push_back(FaultRule::fromJson(f));
    }
    return description;
}

std::vector<DeviceDescription> DeviceDescription::listFromJson(const nlohmann::ordered_json& json) {
    const nlohmann::ordered_json* list = &json;
    if (json.is_object()) {
        if (!json.contains("devices")) throw std::invalid_argument("description: \"devices\" is required");
        list = &json["devices"];
    }
    if (!list->is_array()) throw std::invalid_argument("description: \"devices\" must be an array");
    std::vector<DeviceDescription> out;
    for (const auto& d : *list) {
        DeviceDescription description = fromJson(d);
        int count = 1;
        // "count" is read from the raw entry because fromJson does not look at it; an absent count
        // or null keeps the single description unchanged.
        if (d.contains("count") && !d["count"].is_null()) {
            if (!d["count"].is_number_integer() || d["count"].get<int>() < 1 || d["count"].get<int>() > 65536) {
                throw std::invalid_argument("device: \"count\" must be an integer 1..65536");
            }
            count = d["count"].get<int>();
        }
        if (count == 1) {
            out.push_back(std::move(description));
            continue;
        }
        // Expansion needs an IPv4 loopback start address; an empty address or an IPv6 one is
        // refused.
        const QHostAddress first(description.address);
        if (description.address.isEmpty() || first.protocol() != QAbstractSocket::IPv4Protocol || !first.isLoopback()) {
            throw std::invalid_argument("device: \"count\" needs a loopback \"address\" to start from");
        }
        quint32 next = first.toIPv4Address();
        for (int i = 1; i <= count; ++i) {
            while ((next & 0xff) == 0 || (next & 0xff) == 255) ++next;
            const QHostAddress address(next++);
            // Stepping out of the loopback range throws, so the copies never spill past 127.x.x.x.
            if (!address.isLoopback()) throw std::invalid_argument("device: \"count\" runs past 127.255.255.254");
            DeviceDescription copy = description;
            copy.address = address.toString();
            // Unnamed copies stay unnamed and later get the family-number default name; a named
            // one such as q1 becomes q1-1, q1-2 and so on.
            if (!copy.name.isEmpty()) copy.name += QLatin1Char('-') + QString::number(i);
            out.push_back(std::move(copy));
        }
    }
    return out;
}

}  // namespace device_simulator
