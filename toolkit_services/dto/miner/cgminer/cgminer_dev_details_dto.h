#pragma once

#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "toolkit_services/dto/miner/cgminer/cgminer_dev_details_entry_dto.h"
#include "toolkit_services/dto/miner/cgminer/cgminer_response_dto.h"

// The answer to "devdetails".
class CgminerDevDetailsDto : public CgminerResponseDto {
public:
    CgminerDevDetailsDto(std::vector<CgminerRequestStatusDto> status,
                         std::optional<std::vector<CgminerDevDetailsEntryDto>> devdetails)
        : CgminerResponseDto(std::move(status)), devdetails(std::move(devdetails)) {}

    // "STATUS" required; "DEVDETAILS" absent or null: none, else a list of objects.
    static CgminerDevDetailsDto fromJson(const nlohmann::ordered_json& answer);
    // "STATUS" and "DEVDETAILS" (null when absent).
    nlohmann::ordered_json toJson() const;

    std::optional<std::vector<CgminerDevDetailsEntryDto>> devdetails;
};
