#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "toolkit_services/dto/miner/cgminer/cgminer_request_status_dto.h"

// The common base of the cgminer answers: the "STATUS" list.
class CgminerResponseDto {
public:
    explicit CgminerResponseDto(std::vector<CgminerRequestStatusDto> status) : status(std::move(status)) {}
    virtual ~CgminerResponseDto() = default;
    CgminerResponseDto(const CgminerResponseDto&) = default;
    CgminerResponseDto& operator=(const CgminerResponseDto&) = default;
    CgminerResponseDto(CgminerResponseDto&&) = default;
    CgminerResponseDto& operator=(CgminerResponseDto&&) = default;

    // Reads "STATUS", which must be present and a list of JSON objects.
    static std::vector<CgminerRequestStatusDto> statusFromJson(const nlohmann::ordered_json& answer);
    nlohmann::ordered_json statusToJson() const;

    std::vector<CgminerRequestStatusDto> status;
};
