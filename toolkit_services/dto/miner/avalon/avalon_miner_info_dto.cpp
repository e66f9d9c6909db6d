#include "toolkit_services/dto/miner/avalon/avalon_miner_info_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

AvalonMinerInfoDto AvalonMinerInfoDto::fromJson(const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "AvalonMinerInfoDto");
    return AvalonMinerInfoDto{r.reqString("version"), r.reqString("hwtype")};
}

nlohmann::ordered_json AvalonMinerInfoDto::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["version"] = version.toStdString();
    json["hwtype"] = hwtype.toStdString();
    return json;
}
