#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <string>

// What one plug-in call is given about its miner: sent as one JSON object
// whose keys are the field names, in the subclass's order.
class MinerHandlerParam {
public:
    virtual ~MinerHandlerParam() = default;

    QString ip;
    std::int64_t sshPort = 22;
    double connectionTimeoutSec = 0.0;
    double installFwTimeoutSec = 0.0;

    virtual nlohmann::ordered_json toJson() const = 0;
    // The JSON text as sent (UTF-8, compact).
    std::string toJsonText() const;
    // How long the bridge waits for the call once it has started: the
    // install time-out plus the connection time-out, and never less than floor.
    std::chrono::milliseconds callTimeout(std::chrono::milliseconds floor) const;

protected:
    MinerHandlerParam() = default;
    MinerHandlerParam(const MinerHandlerParam&) = default;
    MinerHandlerParam& operator=(const MinerHandlerParam&) = default;
};
