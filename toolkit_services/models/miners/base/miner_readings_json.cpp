/*
 * Turns a miner's readings into an ordered JSON object with one key per reading, in reading order.
 * Three local helpers carry the null rule: an empty optional becomes JSON null, and a present
 * value is converted as text, through a mapping function, or element by element into an array.
 * readingsToJson only calls the Miner's reading accessors and builds a fresh object on each call.
 */
#include "toolkit_services/models/miners/base/miner_readings_json.h"

#include "toolkit_services/models/miners/base/miner.h"

namespace {

using Json = nlohmann::ordered_json;

// toStdString gives the UTF-8 bytes of the text.
Json text(const std::optional<QString>& value) { return value ? Json(value->toStdString()) : Json(nullptr); }

template <typename T, typename F>
Json mapped(const std::optional<T>& value, F&& toJson) {
    return value ? Json(toJson(*value)) : Json(nullptr);
}

// An absent list yields null, while a present but empty list yields an empty array, so the two
// stay distinguishable in the output.
template <typename T, typename F>
Json list(const std::optional<std::vector<T>>& values, F&& toJson) {
    if (!values) return nullptr;
    Json array = Json::array();
    for (const T& value : *values) array.push_back(toJson(value));
    return array;
}

}  // namespace

nlohmann::ordered_json readingsToJson(const Miner& miner) {
    // ordered_json keeps insertion order, so the order of the assignments below is the key order
    // of the output.
    Json json = Json::object();
    json["unlocked"] = miner.unlocked();
    json["model"] = text(miner.model());
    json["host"] = text(miner.host());
    // The duration becomes its integer count; for example, 90 s becomes 90.
    json["uptime"] = mapped(miner.uptime(), [](std::chrono::seconds s) { return static_cast<int64_t>(s.count()); });
    json["hashrate"] = mapped(miner.hashrate(), [](double v) { return v; });
    json["hashrateMeasure"] =
        mapped(miner.hashrateMeasure(), [](HrMeasureEnum u) { return hrMeasureJsonText(u).toStdString(); });
    json["platform"] = text(miner.platform());
    json["installType"] = text(miner.installType());
    json["firmware"] = text(miner.firmware());
    json["power"] = mapped(miner.power(), [](int64_t v) { return v; });
    json["chipTemp"] = mapped(miner.chipTemp(), [](const TempRangeDto& r) { return r.toJson(); });
    json["boardTemp"] = mapped(miner.boardTemp(), [](const TempRangeDto& r) { return r.toJson(); });
    json["fanSpeed"] = list(miner.fanSpeed(), [](const FanDto& f) { return f.toJson(); });
    // Passing false leaves the password key out of each pool object.
    json["pools"] = list(miner.pools(), [](const MinerPool& p) { return p.toJson(false); });
    json["chainState"] = list(miner.chainState(), [](ChainStateEnum s) { return chainStateJsonText(s).toStdString(); });
    json["minerStatus"] = mapped(miner.minerStatus(), [](MinerStateEnum s) { return minerStateJsonText(s).toStdString(); });
    json["minerPreset"] = text(miner.minerPreset());
    json["hotelFee"] = mapped(miner.hotelFee(), [](const MinerHotelFee& f) { return f.toJson(); });
    json["topPreset"] = text(miner.topPreset());
    return json;
}
