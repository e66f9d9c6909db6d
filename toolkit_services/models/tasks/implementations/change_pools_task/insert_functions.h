#pragma once

#include <QString>

#include <memory>
#include <utility>

#include "toolkit_services/util/insertions_packer.h"

class Miner;

// What a worker-name insertion reads: the miner and its iteration index in
// the task's miners map.
using MinerIteration = std::pair<std::shared_ptr<Miner>, int>;

// The insertions a worker-name template may use, in this order: "ip1" to
// "ip4" (the address split at "."; "ip4" keeps a ":port"), "h" and "host"
// (the host reading or ""), "n" (the iteration index) and "mac" (QuorrelOS
// only). "mac" throws an AppException when the address is not known or the
// family has none.
const InsertionsPacker<MinerIteration>::Insertions& insertFunctions();
