/*
 * Reads the miner configuration from JSON through a field reader named after the type, writes it
 * back in the shape the set call takes, and swaps its pool list. fromJson keeps every key it
 * knows, but toJson writes only the fan, mode, frequency and pool fields. The api, use-vil,
 * voltage, ccdelay and pwth values are read and never written, so a read-then-write round trip
 * does not reproduce the input.
 */
#include "toolkit_services/dto/miner/antminer/antminer_conf_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

AntminerConfDto AntminerConfDto::fromJson(const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "AntminerConfDto");
    AntminerConfDto conf;
    // "pools" is the only required key; each optional key below stays absent when missing.
    conf.pools = r.reqList<AntminerPoolDto>("pools");
    conf.apiListen = r.optBool("api-listen");
    conf.apiNetwork = r.optBool("api-network");
    conf.apiGroups = r.optString("api-groups");
    conf.apiAllow = r.optString("api-allow");
    conf.bitmainUseVil = r.optBool("bitmain-use-vil");
    conf.bitmainFreq = r.optString("bitmain-freq");
    conf.bitmainFanCtrl = r.optBool("bitmain-fan-ctrl");
    conf.bitmainFanPwm = r.optString("bitmain-fan-pwm");
    conf.bitmainVoltage = r.optString("bitmain-voltage");
    conf.bitmainCcdelay = r.optString("bitmain-ccdelay");
    conf.bitmainPwth = r.optString("bitmain-pwth");
    conf.bitmainWorkMode = r.optString("bitmain-work-mode");
    conf.bitmainFreqLevel = r.optString("bitmain-freq-level");
    return conf;
}

nlohmann::ordered_json AntminerConfDto::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    // These two flags are written as false whatever was read; no member feeds them.
    json["nobeeper"] = false;
    json["notempoverctrl"] = false;
    json["fan-customize-value"] = bitmainFanCtrl.value_or(false);
    json["fan-customize-switch"] = bitmainFanPwm.value_or(QString()).toStdString();
    if (bitmainWorkMode) json["miner-mode"] = bitmainWorkMode->toStdString();
    if (bitmainFreqLevel) json["freq-level"] = bitmainFreqLevel->toStdString();
    if (bitmainFreq) json["freq"] = bitmainFreq->toStdString();
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    // Pools keep their list order; an empty list is still written as [].
    for (const auto& pool : pools) list.push_back(pool.toJson());
    json["pools"] = std::move(list);
    return json;
}

AntminerConfDto AntminerConfDto::copyWith(std::vector<AntminerPoolDto> newPools) const {
    // Every other field is copied unchanged; the pools are taken by value and moved in, so callers
    // can pass with std::move to avoid a copy.
    AntminerConfDto copy = *this;
    copy.pools = std::move(newPools);
    return copy;
}
