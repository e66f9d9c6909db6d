/*
 * Converts a temperature range to and from JSON and to display text. fromJson reads "max" before
 * "min" through readInteger, so a bad max is reported before min is looked at. Nothing relates the
 * two values, so a min above max is kept as given.
 */
#include "toolkit_services/dto/miner/common/temp_range_dto.h"

#include <stdexcept>
#include <string>

namespace {

int64_t readInteger(const nlohmann::ordered_json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end()) {
        throw std::invalid_argument(std::string("TempRangeDto: missing \"") + key + "\"");
    }
    if (!it->is_number_integer()) {
        throw std::invalid_argument(std::string("TempRangeDto: \"") + key + "\" must be an integer");
    }
    // Unsigned values of 2^63 and above would not fit the int64 fields, so they are refused here
    // before the signed read.
    if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
        throw std::invalid_argument(std::string("TempRangeDto: \"") + key + "\" is out of range");
    }
    return it->get<int64_t>();
}

}  // namespace

nlohmann::ordered_json TempRangeDto::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["max"] = max;
    json["min"] = min;
    return json;
}

TempRangeDto TempRangeDto::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) throw std::invalid_argument("TempRangeDto: expected a JSON object");
    TempRangeDto range;
    range.max = readInteger(json, "max");
    range.min = readInteger(json, "min");
    return range;
}

// Negative bounds keep their sign: min -5 and max 10 give "-5~10".
QString TempRangeDto::toString() const { return QString::number(min) + QLatin1Char('~') + QString::number(max); }
