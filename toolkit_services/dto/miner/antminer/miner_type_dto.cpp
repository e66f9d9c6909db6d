/*
 * Converts the miner-type answer between JSON and three texts. It maps the snake_case keys to the
 * struct's camelCase members, and a missing or non-text key makes fromJson fail through the
 * reader.
 */
#include "toolkit_services/dto/miner/antminer/miner_type_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

MinerTypeDto MinerTypeDto::fromJson(const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "MinerTypeDto");
    return MinerTypeDto{r.reqString("miner_type"), r.reqString("subtype"), r.reqString("fw_version")};
}

nlohmann::ordered_json MinerTypeDto::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["miner_type"] = minerType.toStdString();
    json["subtype"] = subtype.toStdString();
    json["fw_version"] = fwVersion.toStdString();
    return json;
}
