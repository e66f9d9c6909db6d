#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include <nlohmann/json.hpp>

// The settings' "network" object.
struct AntminerConfigNetworkDto {
    bool dhcp = false;
    QStringList dnsservers;
    QString gateway;
    QString hostname;
    QString ipaddress;
    QString netmask;
    std::optional<bool> enableNetworkCheck;

    // A new record with the given dhcp, the given members where they are set
    // (else this record's) and the network check switched off.
    AntminerConfigNetworkDto copyWith(bool newDhcp, std::optional<QStringList> newDnsservers = std::nullopt,
                                      std::optional<QString> newGateway = std::nullopt,
                                      std::optional<QString> newHostname = std::nullopt,
                                      std::optional<QString> newIpaddress = std::nullopt,
                                      std::optional<QString> newNetmask = std::nullopt) const;

    nlohmann::ordered_json toJson() const;
    static AntminerConfigNetworkDto fromJson(const nlohmann::ordered_json& json);
};
