/*
 * Writes the settings body with all seven keys always present in a fixed order; only "miner" and
 * "password" become objects, and only when their records are set.
 */
#include "toolkit_services/dto/miner/quorrel/settings/antminer_input_config_dto.h"

nlohmann::ordered_json AntminerInputConfigDto::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["layout"] = nullptr;
    json["miner"] = miner ? miner->toJson() : nlohmann::ordered_json(nullptr);
    json["network"] = nullptr;
    json["password"] = password ? password->toJson() : nlohmann::ordered_json(nullptr);
    json["regional"] = nullptr;
    json["ssh"] = nullptr;
    json["ui"] = nullptr;
    return json;
}
