/*
 * Builds the summary answer from "STATUS" plus an optional "SUMMARY" section parsed by
 * CgminerCommonSummaryDto. It offers merge and copy helpers that return new answers and leave this
 * one unchanged. toJson writes "STATUS" only, so the summary part does not survive a write and
 * read back.
 */
#include "toolkit_services/dto/miner/cgminer/cgminer_summary_dto.h"

CgminerSummaryDto CgminerSummaryDto::fromJson(const nlohmann::ordered_json& answer) {
    auto status = statusFromJson(answer);
    std::optional<CgminerCommonSummaryDto> summary;
    if (auto it = answer.find("SUMMARY"); it != answer.end() && !it->is_null()) {
        summary = CgminerCommonSummaryDto::fromJson(*it);
    }
    return CgminerSummaryDto(std::move(status), std::move(summary));
}

nlohmann::ordered_json CgminerSummaryDto::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["STATUS"] = statusToJson();
    return json;
}

CgminerSummaryDto CgminerSummaryDto::copyNonNullsFrom(const CgminerSummaryDto& newer) const {
    std::optional<CgminerCommonSummaryDto> merged =
        summary ? std::optional(summary->copyNonNullsFrom(newer.summary)) : newer.summary;
    return CgminerSummaryDto(newer.status, std::move(merged));
}

CgminerSummaryDto CgminerSummaryDto::copyWith(std::optional<std::vector<CgminerRequestStatusDto>> newStatus,
                                              std::optional<CgminerCommonSummaryDto> newSummary) const {
    // Note that status comes first here, unlike CgminerStatsDto::copyWith. A nullopt argument
    // keeps the current value, so the summary cannot be cleared through copyWith.
    return CgminerSummaryDto(newStatus ? std::move(*newStatus) : status,
                             newSummary ? std::move(newSummary) : summary);
}
