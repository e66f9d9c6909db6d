/*
 * Holds a device's network status; dhcp is the only std::optional member, so it alone can be left
 * unset.
 */
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include <nlohmann/json.hpp>

// The network status inside the info's "system".
struct AntminerSystemInfoNetworkStatusDto {
    std::optional<bool> dhcp;
    QStringList dns;
    QString gateway;
    QString hostname;
    QString ip;
    QString mac;
    QString netmask;

    static AntminerSystemInfoNetworkStatusDto fromJson(const nlohmann::ordered_json& json);
};
