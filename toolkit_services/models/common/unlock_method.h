#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

#include "toolkit_services/models/common/unlock_type_enum.h"

// How to unlock or log in to a miner. An API-key method carries the key in password.
struct UnlockMethod {
    UnlockTypeEnum type = UnlockTypeEnum::password;
    std::optional<QString> password;
    std::optional<QString> login;

    static UnlockMethod passwordMethod(QString password);
    static UnlockMethod loginPassword(QString login, QString password);

    // {"type", "password", "login"}; absent values as null.
    nlohmann::ordered_json toJson() const;
    // Throws std::invalid_argument when "type" is missing or unknown, or a
    // field has the wrong JSON type.
    static UnlockMethod fromJson(const nlohmann::ordered_json& json);

    bool operator==(const UnlockMethod&) const = default;
};
