/*
 * Builds the stats answer from "STATUS" plus an optional "STATS" section parsed by
 * CgminerCommonStatsDto. It offers two ways to derive a new answer without changing this one.
 * toJson writes "STATUS" only, so the stats part is lost on a write and read back.
 */
#include "toolkit_services/dto/miner/cgminer/cgminer_stats_dto.h"

CgminerStatsDto CgminerStatsDto::fromJson(const nlohmann::ordered_json& answer) {
    auto status = statusFromJson(answer);
    std::optional<CgminerCommonStatsDto> stats;
    if (auto it = answer.find("STATS"); it != answer.end() && !it->is_null()) {
        stats = CgminerCommonStatsDto::fromJson(*it);
    }
    return CgminerStatsDto(std::move(status), std::move(stats));
}

nlohmann::ordered_json CgminerStatsDto::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["STATUS"] = statusToJson();
    return json;
}

CgminerStatsDto CgminerStatsDto::copyNonNullsFrom(const CgminerStatsDto& newer) const {
    std::optional<CgminerCommonStatsDto> merged =
        stats ? std::optional(stats->copyNonNullsFrom(newer.stats)) : newer.stats;
    return CgminerStatsDto(newer.status, std::move(merged));
}

CgminerStatsDto CgminerStatsDto::copyWith(std::optional<CgminerCommonStatsDto> newStats,
                                          std::optional<std::vector<CgminerRequestStatusDto>> newStatus) const {
    // An argument left as nullopt keeps the current value, so copyWith cannot clear stats back to
    // none.
    return CgminerStatsDto(newStatus ? std::move(*newStatus) : status, newStats ? std::move(newStats) : stats);
}
