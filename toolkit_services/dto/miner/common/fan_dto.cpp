/*
 * Reads and writes the {"rpm": integer} form of a fan. fromJson refuses a non-object, a missing or
 * non-integer "rpm", and unsigned values above the int64 maximum, throwing std::invalid_argument
 * in each case.
 */
#include "toolkit_services/dto/miner/common/fan_dto.h"

#include <stdexcept>

nlohmann::ordered_json FanDto::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["rpm"] = rpm;
    return json;
}

FanDto FanDto::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) throw std::invalid_argument("FanDto: expected a JSON object");
    const auto it = json.find("rpm");
    // is_number_integer is false for 1200.0, so an rpm written with a fraction is refused.
    if (it == json.end() || !it->is_number_integer()) {
        throw std::invalid_argument("FanDto: \"rpm\" must be an integer");
    }
    // nlohmann keeps large non-negative integers as unsigned; 9223372036854775808 and above would
    // not fit the int64 field.
    if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
        throw std::invalid_argument("FanDto: \"rpm\" is out of range");
    }
    return FanDto(it->get<int64_t>());
}
