/*
 * Defines the three shared constant responses and their JSON form. Each accessor returns a
 * reference to a function-local static that is built on the first call. Because operator== is
 * defaulted, a fresh MinerRestartResponse(false, false) compares equal to none().
 */
#include "toolkit_services/models/miners/base/miner_restart_response.h"

const MinerRestartResponse& MinerRestartResponse::none() {
    static const MinerRestartResponse response(false, false);
    return response;
}

const MinerRestartResponse& MinerRestartResponse::withReboot() {
    static const MinerRestartResponse response(true, false);
    return response;
}

const MinerRestartResponse& MinerRestartResponse::withRestart() {
    static const MinerRestartResponse response(false, true);
    return response;
}

nlohmann::ordered_json MinerRestartResponse::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["rebootRequired"] = _rebootRequired;
    json["restartRequired"] = _restartRequired;
    return json;
}
