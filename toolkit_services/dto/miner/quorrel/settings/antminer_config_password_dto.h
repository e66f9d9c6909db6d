#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// The "password" member of a settings write: the current and the new password.
struct AntminerConfigPasswordDto {
    QString current;
    QString pw;

    nlohmann::ordered_json toJson() const;
};
