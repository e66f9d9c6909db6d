/*
 * Shared "STATUS" handling for every cgminer answer. Derived fromJson methods call statusFromJson
 * first, so a missing or malformed "STATUS" list rejects the whole answer before their own section
 * is read. statusToJson writes the list back entry by entry.
 */
#include "toolkit_services/dto/miner/cgminer/cgminer_response_dto.h"

#include <stdexcept>

#include "toolkit_services/dto/miner/cgminer/cgminer_json_reader.h"

std::vector<CgminerRequestStatusDto> CgminerResponseDto::statusFromJson(const nlohmann::ordered_json& answer) {
    CgminerJsonReader::object(answer, "cgminer answer");
    auto it = answer.find("STATUS");
    // Unlike the optional sections, "STATUS" may not be left out, and a null value fails the list
    // check just below.
    if (it == answer.end()) throw std::invalid_argument("\"STATUS\" is missing");
    if (!it->is_array()) throw std::invalid_argument("\"STATUS\" must be a list");
    std::vector<CgminerRequestStatusDto> result;
    result.reserve(it->size());
    for (const auto& entry : *it) result.push_back(CgminerRequestStatusDto::fromJson(entry));
    return result;
}

nlohmann::ordered_json CgminerResponseDto::statusToJson() const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& entry : status) list.push_back(entry.toJson());
    return list;
}
