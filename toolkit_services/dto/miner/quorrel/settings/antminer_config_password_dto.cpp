/*
 * Writes both passwords as UTF-8 strings under "current" and "pw", in that order.
 */
#include "toolkit_services/dto/miner/quorrel/settings/antminer_config_password_dto.h"

nlohmann::ordered_json AntminerConfigPasswordDto::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["current"] = current.toStdString();
    json["pw"] = pw.toStdString();
    return json;
}
