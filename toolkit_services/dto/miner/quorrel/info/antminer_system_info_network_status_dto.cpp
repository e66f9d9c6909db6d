/*
 * Reads the network status record: dhcp through optBool into an optional, the DNS servers through
 * reqStringList, and the gateway, hostname, ip, mac and netmask through reqString.
 */
#include "toolkit_services/dto/miner/quorrel/info/antminer_system_info_network_status_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

AntminerSystemInfoNetworkStatusDto AntminerSystemInfoNetworkStatusDto::fromJson(
    const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "AntminerSystemInfoNetworkStatusDto");
    AntminerSystemInfoNetworkStatusDto dto;
    dto.dhcp = r.optBool("dhcp");
    dto.dns = r.reqStringList("dns");
    dto.gateway = r.reqString("gateway");
    dto.hostname = r.reqString("hostname");
    dto.ip = r.reqString("ip");
    dto.mac = r.reqString("mac");
    dto.netmask = r.reqString("netmask");
    return dto;
}
