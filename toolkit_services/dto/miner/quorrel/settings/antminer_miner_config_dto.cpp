/*
 * Writes the "miner" part of a settings body with six keys always present, in a fixed order.
 */
#include "toolkit_services/dto/miner/quorrel/settings/antminer_miner_config_dto.h"

nlohmann::ordered_json AntminerMinerConfigDto::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["cooling"] = nullptr;
    json["devfee"] = nullptr;
    json["hotel_fee"] = nullptr;
    json["misc"] = nullptr;
    json["overclock"] = nullptr;
    // A set but empty pool list writes [], while an unset one writes null, so the two cases stay
    // distinct in the output.
    if (pools) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& pool : *pools) list.push_back(pool.toJson());
        json["pools"] = std::move(list);
    } else {
        json["pools"] = nullptr;
    }
    return json;
}
