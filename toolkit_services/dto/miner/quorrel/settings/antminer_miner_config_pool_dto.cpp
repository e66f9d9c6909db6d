/*
 * Converts between MinerPool, this pool record and its JSON form; toJson and fromJson share the
 * keys pass, url and user, so a written pool carries every key fromJson reads.
 */
#include "toolkit_services/dto/miner/quorrel/settings/antminer_miner_config_pool_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

AntminerMinerConfigPoolDto AntminerMinerConfigPoolDto::fromBaseMinerPool(const MinerPool& pool) {
    AntminerMinerConfigPoolDto dto;
    // The model's password member maps to the key name "pass"; url and user keep their names.
    dto.pass = pool.password;
    dto.url = pool.url;
    dto.user = pool.user;
    return dto;
}

nlohmann::ordered_json AntminerMinerConfigPoolDto::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["pass"] = pass.toStdString();
    json["url"] = url.toStdString();
    json["user"] = user.toStdString();
    return json;
}

AntminerMinerConfigPoolDto AntminerMinerConfigPoolDto::fromJson(const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "AntminerMinerConfigPoolDto");
    AntminerMinerConfigPoolDto dto;
    dto.pass = r.reqString("pass");
    dto.url = r.reqString("url");
    dto.user = r.reqString("user");
    return dto;
}
