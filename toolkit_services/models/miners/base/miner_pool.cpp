/*
 * Provides one shared empty pool and the pool's ordered JSON form, in which the password key is
 * present only on request.
 */
#include "toolkit_services/models/miners/base/miner_pool.h"

const MinerPool& MinerPool::empty() {
    // A function-local static is built once, on the first call, and every caller gets a reference
    // to that same instance.
    static const MinerPool pool{};
    return pool;
}

nlohmann::ordered_json MinerPool::toJson(bool withPassword) const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["url"] = url.toStdString();
    json["user"] = user.toStdString();
    if (withPassword) json["password"] = password.toStdString();
    return json;
}
