/*
 * Converts the Avalon pool configuration to and from JSON and the shared MinerPool list. The
 * configuration is a flat object of three numbered pool, worker and password triples plus the
 * mode. poolN maps to url, workerN to user and passwdN to password. toMinerPoolsList always yields
 * three entries, unused slots included, and fromMinersList fills missing slots with
 * MinerPool::empty(). A configuration therefore keeps its three slots through a round trip.
 */
#include "toolkit_services/dto/miner/avalon/avalon_cg_config_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

AvalonCgConfigDto AvalonCgConfigDto::fromJson(const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "AvalonCgConfigDto");
    AvalonCgConfigDto c;
    c.pool1 = r.reqString("pool1");
    c.worker1 = r.reqString("worker1");
    c.passwd1 = r.reqString("passwd1");
    c.pool2 = r.reqString("pool2");
    c.worker2 = r.reqString("worker2");
    c.passwd2 = r.reqString("passwd2");
    c.pool3 = r.reqString("pool3");
    c.worker3 = r.reqString("worker3");
    c.passwd3 = r.reqString("passwd3");
    c.mode = r.reqString("mode");
    return c;
}

nlohmann::ordered_json AvalonCgConfigDto::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["pool1"] = pool1.toStdString();
    json["worker1"] = worker1.toStdString();
    json["passwd1"] = passwd1.toStdString();
    json["pool2"] = pool2.toStdString();
    json["worker2"] = worker2.toStdString();
    json["passwd2"] = passwd2.toStdString();
    json["pool3"] = pool3.toStdString();
    json["worker3"] = worker3.toStdString();
    json["passwd3"] = passwd3.toStdString();
    json["mode"] = mode.toStdString();
    return json;
}

std::vector<MinerPool> AvalonCgConfigDto::toMinerPoolsList() const {
    // No slot is filtered out, so pools the device sent as blank still appear in the list.
    return {MinerPool{pool1, worker1, passwd1}, MinerPool{pool2, worker2, passwd2}, MinerPool{pool3, worker3, passwd3}};
}

AvalonCgConfigDto AvalonCgConfigDto::fromMinersList(const QString& mode, const std::vector<MinerPool>& pools) {
    // Copies the pool at the index or MinerPool::empty() past the end. A five-pool list keeps only
    // its first three, and a one-pool list fills slots 2 and 3 from MinerPool::empty().
    auto at = [&pools](std::size_t index) { return index < pools.size() ? pools[index] : MinerPool::empty(); };
    const MinerPool p1 = at(0);
    const MinerPool p2 = at(1);
    const MinerPool p3 = at(2);
    AvalonCgConfigDto c;
    c.pool1 = p1.url;
    c.worker1 = p1.user;
    c.passwd1 = p1.password;
    c.pool2 = p2.url;
    c.worker2 = p2.user;
    c.passwd2 = p2.password;
    c.pool3 = p3.url;
    c.worker3 = p3.user;
    c.passwd3 = p3.password;
    // The mode comes from the caller, not from any pool.
    c.mode = mode;
    return c;
}
