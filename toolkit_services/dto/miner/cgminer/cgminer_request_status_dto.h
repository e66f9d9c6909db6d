#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

// One entry of the "STATUS" list of a cgminer answer.
class CgminerRequestStatusDto {
public:
    CgminerRequestStatusDto(QString status, int64_t when, int64_t code, QString msg,
                            std::optional<QString> description = std::nullopt);

    // "STATUS", "When", "Code", "Msg" required, "Description" optional; throws
    // std::invalid_argument on a missing key or a value of another type.
    static CgminerRequestStatusDto fromJson(const nlohmann::ordered_json& json);
    // The five keys in order, a missing description as null.
    nlohmann::ordered_json toJson() const;

    // "S", "I", "W", "E" or "F"; the client treats "E" and "F" as failures.
    QString status;
    int64_t when = 0;
    int64_t code = 0;
    QString msg;
    std::optional<QString> description;

    bool operator==(const CgminerRequestStatusDto&) const = default;
};
