#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "toolkit_services/models/miners/base/miner_pool.h"
#include "toolkit_services/models/tasks/implementations/change_pools_task/insert_functions.h"
#include "toolkit_services/models/tasks/implementations/change_pools_task/pool_marker.h"
#include "toolkit_services/util/insertions_packer.h"

class Miner;

// One pool slot of a pools change: the marker, the url, the worker-name
// template with its compiled packer, and the password. The packer is the one
// compiled by the last validate(); ChangePoolsTask validates its own copies.
class PoolChange {
public:
    PoolChange(PoolMarker marker, QString url, QString worker, QString password);

    // Marker skip, empty texts and a packer without parts.
    static PoolChange empty();

    PoolMarker marker() const { return _marker; }
    const QString& url() const { return _url; }
    const QString& worker() const { return _worker; }
    const InsertionsPacker<MinerIteration>& packer() const { return _packer; }
    const QString& password() const { return _password; }

    // An error text, or none when valid. skip and empty are always valid;
    // edit needs a url, a worker template and a password, then compiles the
    // template into the packer (its failure text is the error).
    std::optional<QString> validate();

    // Each stores its value and returns validate().
    std::optional<QString> setMarker(PoolMarker marker);
    std::optional<QString> setUrl(QString url);
    std::optional<QString> setWorker(QString worker);
    std::optional<QString> setPass(QString password);

    // Takes the pool's url, user (as the template) and password as they are,
    // empty texts included; validates nothing.
    void fillFromMinerPool(const MinerPool& pool);

    // A copy of all five fields, the packer included.
    PoolChange clone() const;

    // The pool to send for the miner at iteration index: edit gives the url,
    // the packer's worker name and the password; skip gives none; empty the
    // pool with three empty texts. Throws what an insertion throws.
    std::optional<MinerPool> toBaseMinerPool(const std::shared_ptr<Miner>& miner, int index) const;

private:
    PoolMarker _marker;
    QString _url;
    QString _worker;
    InsertionsPacker<MinerIteration> _packer;
    QString _password;
};
