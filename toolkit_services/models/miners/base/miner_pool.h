#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// One pool slot of a miner.
struct MinerPool {
    QString url;
    QString user;  // the worker name
    QString password;

    // The pool with three empty texts: handed to changePools, it clears the slot.
    static const MinerPool& empty();
    bool isEmpty() const { return url.isEmpty() && user.isEmpty() && password.isEmpty(); }

    // {"url", "user", "password"}; the password only when asked for.
    nlohmann::ordered_json toJson(bool withPassword = true) const;

    bool operator==(const MinerPool&) const = default;
};
