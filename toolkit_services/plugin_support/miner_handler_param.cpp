#include "toolkit_services/plugin_support/miner_handler_param.h"

#include <algorithm>

#include "toolkit_services/util/duration_util.h"

std::string MinerHandlerParam::toJsonText() const {
    // Texts from the operator may hold anything; invalid UTF-8 is replaced.
    return toJson().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::chrono::milliseconds MinerHandlerParam::callTimeout(std::chrono::milliseconds floor) const {
    return std::max(floor, secondsToDuration(installFwTimeoutSec + connectionTimeoutSec));
}
