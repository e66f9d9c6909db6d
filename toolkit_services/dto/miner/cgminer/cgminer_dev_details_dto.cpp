/*
 * Parses and writes the answer to the devdetails command. The shared "STATUS" list goes through
 * the base class, and each "DEVDETAILS" element is handed to CgminerDevDetailsEntryDto. An absent
 * or null list stays distinct from an empty one, and toJson writes that case back as null.
 */
#include "toolkit_services/dto/miner/cgminer/cgminer_dev_details_dto.h"

#include <stdexcept>

CgminerDevDetailsDto CgminerDevDetailsDto::fromJson(const nlohmann::ordered_json& answer) {
    auto status = statusFromJson(answer);
    std::optional<std::vector<CgminerDevDetailsEntryDto>> devdetails;
    // An empty list, "DEVDETAILS": [], gives an engaged optional holding no entries rather than
    // none. An exception from any entry propagates, so a partly read list is never returned.
    if (auto it = answer.find("DEVDETAILS"); it != answer.end() && !it->is_null()) {
        if (!it->is_array()) throw std::invalid_argument("\"DEVDETAILS\" must be a list");
        std::vector<CgminerDevDetailsEntryDto> entries;
        for (const auto& entry : *it) entries.push_back(CgminerDevDetailsEntryDto::fromJson(entry));
        devdetails = std::move(entries);
    }
    return CgminerDevDetailsDto(std::move(status), std::move(devdetails));
}

nlohmann::ordered_json CgminerDevDetailsDto::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["STATUS"] = statusToJson();
    if (devdetails) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& entry : *devdetails) list.push_back(entry.toJson());
        json["DEVDETAILS"] = std::move(list);
    } else {
        json["DEVDETAILS"] = nullptr;
    }
    return json;
}
