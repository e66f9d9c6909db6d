/*
 * Maps a family name to fault rules that make its main statistics read fail for the given number
 * of matches. HTTP(S) reads get an error status; reads on the cgminer TCP role, keyed by command,
 * get a closed connection. Reads of zero or less give no rules, and an unknown family throws.
 */
#include "tools/device_simulator/statistics_failure.h"

#include <stdexcept>

namespace device_simulator {

namespace {

FaultRule rule(FaultRule::Kind kind, QString role, QByteArray method, QString path, int reads) {
    FaultRule fault = FaultRule::make(kind, std::move(path), std::move(method));
    fault.role = std::move(role);
    // The rule applies to this many matching requests.
    fault.times = reads;
    return fault;
}

}  // namespace

std::vector<FaultRule> StatisticsFailure::rules(const QString& family, int reads) {
    if (reads <= 0) return {};
    const QString cgminer = QStringLiteral("cgminer");
    if (family == QLatin1String("quorrel")) {
        return {rule(FaultRule::errorStatus, QStringLiteral("http"), "GET", QStringLiteral("/api/v1/summary"), reads)};
    }
    if (family == QLatin1String("whatsminer")) {
        // whatsminer gets two rules, one for its TCP read and one for its HTTPS read, each with
        // the same count.
        return {rule(FaultRule::closeWithoutReply, cgminer, {}, QStringLiteral("summary"), reads),
                rule(FaultRule::errorStatus, QStringLiteral("https"), "GET",
                     QStringLiteral("/cgi-bin/luci/admin/status/cgminerstatus"), reads)};
    }
    if (family == QLatin1String("antminer") || family == QLatin1String("avalon") || family == QLatin1String("cgminer") ||
        family == QLatin1String("probe")) {
        return {rule(FaultRule::closeWithoutReply, cgminer, {}, QStringLiteral("stats"), reads)};
    }
    throw std::invalid_argument("no statistics reads in family \"" + family.toStdString() + "\"");
}

}  // namespace device_simulator
