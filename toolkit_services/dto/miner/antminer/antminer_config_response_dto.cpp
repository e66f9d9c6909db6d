/*
 * Converts the answer of the set-configuration call between JSON and three texts. Both directions
 * use the order stats, code, msg.
 */
#include "toolkit_services/dto/miner/antminer/antminer_config_response_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

AntminerConfigResponseDto AntminerConfigResponseDto::fromJson(const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "AntminerConfigResponseDto");
    // Brace order must match the member order stats, code, msg.
    return AntminerConfigResponseDto{r.reqString("stats"), r.reqString("code"), r.reqString("msg")};
}

nlohmann::ordered_json AntminerConfigResponseDto::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["stats"] = stats.toStdString();
    json["code"] = code.toStdString();
    json["msg"] = msg.toStdString();
    return json;
}
