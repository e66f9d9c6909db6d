/*
 * Reads, copies and writes the settings' "network" object. fromJson and toJson use the same seven
 * keys, and toJson writes them in a fixed order, so a record written back lists dhcp, dnsservers,
 * gateway, hostname, ipaddress, netmask and enable_network_check in that sequence. copyWith
 * derives a changed record from a parsed one before it is written.
 */
#include "toolkit_services/dto/miner/quorrel/settings/antminer_config_network_dto.h"

#include "toolkit_services/dto/miner/quorrel/common/json_field_reader.h"

AntminerConfigNetworkDto AntminerConfigNetworkDto::copyWith(bool newDhcp, std::optional<QStringList> newDnsservers,
                                                            std::optional<QString> newGateway,
                                                            std::optional<QString> newHostname,
                                                            std::optional<QString> newIpaddress,
                                                            std::optional<QString> newNetmask) const {
    AntminerConfigNetworkDto copy;
    copy.dhcp = newDhcp;
    copy.dnsservers = newDnsservers ? *newDnsservers : dnsservers;
    copy.gateway = newGateway ? *newGateway : gateway;
    copy.hostname = newHostname ? *newHostname : hostname;
    copy.ipaddress = newIpaddress ? *newIpaddress : ipaddress;
    copy.netmask = newNetmask ? *newNetmask : netmask;
    // Set to false, not cleared, so toJson writes false here rather than null.
    copy.enableNetworkCheck = false;
    return copy;
}

nlohmann::ordered_json AntminerConfigNetworkDto::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["dhcp"] = dhcp;
    nlohmann::ordered_json dns = nlohmann::ordered_json::array();
    for (const auto& server : dnsservers) dns.push_back(server.toStdString());
    json["dnsservers"] = std::move(dns);
    json["gateway"] = gateway.toStdString();
    json["hostname"] = hostname.toStdString();
    json["ipaddress"] = ipaddress.toStdString();
    json["netmask"] = netmask.toStdString();
    // An unset flag is written as an explicit null, so the key is present in every output.
    json["enable_network_check"] =
        enableNetworkCheck ? nlohmann::ordered_json(*enableNetworkCheck) : nlohmann::ordered_json(nullptr);
    return json;
}

AntminerConfigNetworkDto AntminerConfigNetworkDto::fromJson(const nlohmann::ordered_json& json) {
    const JsonFieldReader r(json, "AntminerConfigNetworkDto");
    AntminerConfigNetworkDto dto;
    dto.dhcp = r.reqBool("dhcp");
    dto.dnsservers = r.reqStringList("dnsservers");
    dto.gateway = r.reqString("gateway");
    dto.hostname = r.reqString("hostname");
    dto.ipaddress = r.reqString("ipaddress");
    dto.netmask = r.reqString("netmask");
    dto.enableNetworkCheck = r.optBool("enable_network_check");
    return dto;
}
