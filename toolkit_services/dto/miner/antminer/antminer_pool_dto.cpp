/*
 * Converts one pool between the device's JSON object, the shared MinerPool model and back. No
 * field is checked or trimmed.
 */
#include "toolkit_services/dto/miner/antminer/antminer_pool_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

AntminerPoolDto AntminerPoolDto::fromMinerPool(const MinerPool& pool) {
    // The model's password becomes "pass". The brace order follows the struct's member order url,
    // user, pass, so it must change if the members are reordered.
    return AntminerPoolDto{pool.url, pool.user, pool.password};
}

MinerPool AntminerPoolDto::toMinerPool() const { return MinerPool{url, user, pass}; }

AntminerPoolDto AntminerPoolDto::fromJson(const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "AntminerPoolDto");
    return AntminerPoolDto{r.reqString("url"), r.reqString("user"), r.reqString("pass")};
}

nlohmann::ordered_json AntminerPoolDto::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["url"] = url.toStdString();
    json["user"] = user.toStdString();
    json["pass"] = pass.toStdString();
    return json;
}
