#pragma once

#include <QString>

#include <array>
#include <optional>

#include <nlohmann/json.hpp>

#include "toolkit_services/dto/miner/quorrel/settings/antminer_config_network_dto.h"

// One line of the network-configuration CSV: the miner's present address and
// the network settings to give it. Absent values keep the miner's own.
struct MinerNetworkConfigChange {
    QString currentIp;
    bool dhcp = false;
    std::array<std::optional<QString>, 2> dnsServers;
    std::optional<QString> gateway;
    std::optional<QString> hostname;
    std::optional<QString> ip;
    std::optional<QString> netmask;

    // Parses "current ip,host name,dhcp,new ip,netmask,gateway,dns 1,dns 2".
    // index is the line's position in the file from 0; messages name index + 1.
    // A trailing "\r" is dropped first; values are not trimmed and an empty
    // value is absent. The current ip is one IPv4 address with an optional
    // ":port"; the new ip, netmask, gateway and DNS servers are IPv4 addresses;
    // dhcp is exactly "true" or "false". Throws AppException naming the line.
    static MinerNetworkConfigChange fromCsvFileLine(const QString& line, int index);

    // The network record to send, built over the miner's "network" settings:
    // this change's values where present, else the record's; none without
    // settings. Throws std::invalid_argument for a malformed record.
    std::optional<AntminerConfigNetworkDto> toSettingsConfig(
        const std::optional<nlohmann::ordered_json>& networkSettings) const;

    bool operator==(const MinerNetworkConfigChange&) const = default;
};
