/*
 * Serializes the hotel-fee record to an ordered JSON object whose keys follow the member order,
 * with the texts converted to standard strings.
 */
#include "toolkit_services/models/miners/base/miner_hotel_fee.h"

nlohmann::ordered_json MinerHotelFee::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["url"] = url.toStdString();
    json["worker"] = worker.toStdString();
    json["percent"] = percent;
    json["enabled"] = enabled;
    return json;
}
