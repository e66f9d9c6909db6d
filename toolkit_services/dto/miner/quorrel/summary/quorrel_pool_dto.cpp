/*
 * Reads one pool entry of the summary reply through JsonFieldReader and sorts it by its optional
 * pool type.
 */
#include "toolkit_services/dto/miner/quorrel/summary/quorrel_pool_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

// An absent pool type is neither a user pool nor a hotel fee; "UserPool" and "userpool" both
// match.
bool QuorrelPoolDto::isUserPool() const {
    return poolType && poolType->compare(QStringLiteral("userpool"), Qt::CaseInsensitive) == 0;
}

bool QuorrelPoolDto::isHotelFee() const {
    return poolType && poolType->compare(QStringLiteral("hotelfee"), Qt::CaseInsensitive) == 0;
}

// "url" and "user" are read as required strings, "pass" and "pool_type" as optional ones that stay
// empty when missing.
QuorrelPoolDto QuorrelPoolDto::fromJson(const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "QuorrelPoolDto");
    QuorrelPoolDto dto;
    dto.pass = r.optString("pass");
    dto.url = r.reqString("url");
    dto.user = r.reqString("user");
    dto.poolType = r.optString("pool_type");
    return dto;
}
