/*
 * Reads and writes the single "minertype" text of the system-information answer; any other key in
 * the input is ignored.
 */
#include "toolkit_services/dto/miner/antminer/antminer_system_info_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

AntminerSystemInfoDto AntminerSystemInfoDto::fromJson(const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "AntminerSystemInfoDto");
    return AntminerSystemInfoDto{r.reqString("minertype")};
}

nlohmann::ordered_json AntminerSystemInfoDto::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["minertype"] = minertype.toStdString();
    return json;
}
