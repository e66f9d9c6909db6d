/*
 * Holds one pool slot of a pools change and turns it into the pool sent to a miner. validate
 * checks an edit slot's three texts and compiles its worker template into the packer. Each setter
 * stores its value and then validates again, so the packer follows the latest valid template.
 * toBaseMinerPool builds every miner's worker name with the packer left by the last validate.
 */
#include "toolkit_services/models/tasks/implementations/change_pools_task/pool_change.h"

#include "toolkit_services/util/insertions_packer_error.h"

PoolChange::PoolChange(PoolMarker marker, QString url, QString worker, QString password)
    : _marker(marker), _url(std::move(url)), _worker(std::move(worker)), _password(std::move(password)) {}

PoolChange PoolChange::empty() { return PoolChange(PoolMarker::skip, QString(), QString(), QString()); }

std::optional<QString> PoolChange::validate() {
    // skip and empty slots send no texts, so nothing is checked and the packer stays as it was.
    if (_marker != PoolMarker::edit) return std::nullopt;
    // The checks run in the order url, worker, password, so only the first empty text is reported
    // and the packer is not recompiled.
    if (_url.isEmpty()) return QStringLiteral("Address can not be empty");
    if (_worker.isEmpty()) return QStringLiteral("Worker can not be empty");
    if (_password.isEmpty()) return QStringLiteral("Password can not be empty");
    try {
        // The packer is replaced only on success; a parse failure keeps the previous packer and
        // returns the parser's text.
        _packer = InsertionsPacker<MinerIteration>::parse(_worker, insertFunctions());
    } catch (const InsertionsPackerError& error) {
        return error.text;
    }
    return std::nullopt;
}

std::optional<QString> PoolChange::setMarker(PoolMarker marker) {
    _marker = marker;
    return validate();
}

std::optional<QString> PoolChange::setUrl(QString url) {
    _url = std::move(url);
    return validate();
}

std::optional<QString> PoolChange::setWorker(QString worker) {
    _worker = std::move(worker);
    return validate();
}

std::optional<QString> PoolChange::setPass(QString password) {
    _password = std::move(password);
    return validate();
}

void PoolChange::fillFromMinerPool(const MinerPool& pool) {
    // Empty texts too: a slot must not keep what an earlier miner's pool left in it.
    _url = pool.url;
    _worker = pool.user;
    _password = pool.password;
}

PoolChange PoolChange::clone() const { return *this; }

std::optional<MinerPool> PoolChange::toBaseMinerPool(const std::shared_ptr<Miner>& miner, int index) const {
    switch (_marker) {
        case PoolMarker::edit:
            // The worker name comes from the packer, so a template using "n" gives the miner's
            // index; anything an insertion throws passes through.
            return MinerPool{_url, _packer.build(MinerIteration(miner, index)), _password};
        case PoolMarker::skip:
            return std::nullopt;
        case PoolMarker::empty:
            return MinerPool::empty();
    }
    // Reached only by a marker outside the three named ones.
    return std::nullopt;
}
