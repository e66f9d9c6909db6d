/*
 * Parses one CSV line into a network change, checking each address column, and later merges that
 * change over a miner's current "network" settings record. Columns are split at every comma with
 * no quoting. The column numbers given to valueAt and checkedAddress count from 1.
 */
#include "toolkit_services/models/tasks/implementations/quorrel_configure_network/miner_network_config_change.h"

#include <QRegularExpression>
#include <QStringList>

#include "toolkit_services/exceptions/app_exception.h"

namespace {

// Four decimal pieces of 0 to 255 without leading zeros.
bool isIpv4(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch()) return false;
    for (int i = 1; i <= 4; ++i) {
        const QString piece = match.captured(i);
        if (piece.size() > 1 && piece.startsWith(QLatin1Char('0'))) return false;
        if (piece.toInt() > 255) return false;
    }
    return true;
}

// An IPv4 address with an optional ":port" (1 to 65535).
bool isIpv4WithPort(const QString& text) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0) return isIpv4(text);
    static const QRegularExpression portPattern(QStringLiteral("^[1-9]\\d{0,4}$"));
    const QString port = text.mid(colon + 1);
    return isIpv4(text.left(colon)) && portPattern.match(port).hasMatch() && port.toInt() <= 65535;
}

std::optional<QString> valueAt(const QStringList& columns, int column) {
    // QStringList::value gives an empty string past the end of the list, so missing trailing
    // columns read as absent instead of failing.
    const QString value = columns.value(column - 1);
    if (value.isEmpty()) return std::nullopt;
    return value;
}

std::optional<QString> checkedAddress(const QStringList& columns, int column, const QString& what, int lineNumber) {
    auto value = valueAt(columns, column);
    // An absent value is allowed; a present one must be a plain IPv4 address without a port.
    if (value && !isIpv4(*value)) {
        throw AppException(what + QStringLiteral(" is not a valid IPv4 address for line ") +
                           QString::number(lineNumber));
    }
    return value;
}

}  // namespace

MinerNetworkConfigChange MinerNetworkConfigChange::fromCsvFileLine(const QString& line, int index) {
    const int lineNumber = index + 1;
    QString text = line;
    if (text.endsWith(QLatin1Char('\r'))) text.chop(1);
    const QStringList columns = text.split(QLatin1Char(','));

    const auto currentIp = valueAt(columns, 1);
    if (!currentIp) {
        throw AppException(QStringLiteral("Current ip is not provided for line ") + QString::number(lineNumber));
    }
    if (!isIpv4WithPort(*currentIp)) {
        throw AppException(QStringLiteral("Current ip is not a valid IPv4 address for line ") +
                           QString::number(lineNumber));
    }
    // Index 2, counting from 0, is the third column. Only the exact lower-case text is accepted,
    // so "True" or " true" fails.
    const QString dhcp = columns.value(2);
    if (dhcp != QLatin1String("true") && dhcp != QLatin1String("false")) {
        throw AppException(QStringLiteral("DNS flag is not provided or could not be parsed for line ") +
                           QString::number(lineNumber));
    }

    MinerNetworkConfigChange change;
    change.currentIp = *currentIp;
    // Column 2, counting from 1, is the second column. Columns beyond the eighth are ignored.
    change.hostname = valueAt(columns, 2);
    change.dhcp = dhcp == QLatin1String("true");
    change.ip = checkedAddress(columns, 4, QStringLiteral("New ip"), lineNumber);
    change.netmask = checkedAddress(columns, 5, QStringLiteral("Netmask"), lineNumber);
    change.gateway = checkedAddress(columns, 6, QStringLiteral("Gateway"), lineNumber);
    change.dnsServers[0] = checkedAddress(columns, 7, QStringLiteral("First DNS server"), lineNumber);
    change.dnsServers[1] = checkedAddress(columns, 8, QStringLiteral("Second DNS server"), lineNumber);
    return change;
}

std::optional<AntminerConfigNetworkDto> MinerNetworkConfigChange::toSettingsConfig(
    const std::optional<nlohmann::ordered_json>& networkSettings) const {
    if (!networkSettings) return std::nullopt;
    const auto record = AntminerConfigNetworkDto::fromJson(*networkSettings);
    std::optional<QStringList> dns;
    // Collects only the servers that are present, in order. A second server alone gives a
    // one-entry list, and no servers leave dns absent.
    for (const auto& server : dnsServers) {
        if (!server) continue;
        if (!dns) dns.emplace();
        dns->append(*server);
    }
    // dhcp is always passed as this change's value, since a plain bool has no absent state.
    return record.copyWith(dhcp, dns, gateway, hostname, ip, netmask);
}
