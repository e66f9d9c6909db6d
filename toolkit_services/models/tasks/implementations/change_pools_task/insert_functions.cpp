/*
 * Builds the table of worker-name insertions a pool template can use, each reading from a miner
 * and its iteration index. The table is a function-local static: it is built on the first call and
 * shared by every later caller.
 */
#include "toolkit_services/models/tasks/implementations/change_pools_task/insert_functions.h"

#include <QStringList>

#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/models/miners/implementations/quorrel.h"

namespace {

QString ipPiece(const MinerIteration& value, int piece) {
    return value.first->ip().split(QLatin1Char('.')).value(piece);
}

// A miner without a host reading gives an empty text, not an error.
QString host(const MinerIteration& value) { return value.first->host().value_or(QString()); }

QString mac(const MinerIteration& value) {
    const Miner& miner = *value.first;
    // Only the quorrel type is accepted; any other type throws with its own name in the message.
    if (miner.type() != MinerTypeEnum::quorrel) {
        throw AppException(QStringLiteral("MAC address insertions is not supported for ") +
                           minerTypeToString(miner.type()));
    }
    // The cast, the info, the system part and a non-empty address must all be present, or the
    // throw names the miner's address.
    const auto* quorrel = dynamic_cast<const Quorrel*>(&miner);
    if (quorrel && quorrel->info() && quorrel->info()->system &&
        !quorrel->info()->system->networkStatus.mac.isEmpty()) {
        return quorrel->info()->system->networkStatus.mac;
    }
    throw AppException(QStringLiteral("MAC address could not be accessed for miner ") + miner.ip());
}

}  // namespace

const InsertionsPacker<MinerIteration>::Insertions& insertFunctions() {
    static const InsertionsPacker<MinerIteration>::Insertions functions = [] {
        InsertionsPacker<MinerIteration>::Insertions map;
        map.insert({QStringLiteral("ip1"), [](const MinerIteration& v) { return ipPiece(v, 0); }});
        map.insert({QStringLiteral("ip2"), [](const MinerIteration& v) { return ipPiece(v, 1); }});
        map.insert({QStringLiteral("ip3"), [](const MinerIteration& v) { return ipPiece(v, 2); }});
        map.insert({QStringLiteral("ip4"), [](const MinerIteration& v) { return ipPiece(v, 3); }});
        // "h" and "host" map to the same reader.
        map.insert({QStringLiteral("h"), host});
        map.insert({QStringLiteral("host"), host});
        // The iteration index as a decimal text, for example "0" for the first miner.
        map.insert({QStringLiteral("n"), [](const MinerIteration& v) { return QString::number(v.second); }});
        map.insert({QStringLiteral("mac"), mac});
        return map;
    }();
    return functions;
}
