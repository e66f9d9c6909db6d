/*
 * Implements "update-pools", which sets up to three pool slots on the chosen miners from options
 * named p<slot><field>. getOptionsError first rejects any slot with only some of its url, worker
 * and password options, then rejects edited slots whose change fails validation. poolChanges
 * builds one change per slot from the options. runCliCommand sends those changes with the miners'
 * addresses to the miners service.
 */
#include "cli/commands/update_pools_command.h"

#include "toolkit_services/models/miners/base/miner_pool.h"
#include "toolkit_services/services/miners_service/miners_service.h"

namespace {

// Example: pool 2 with field 'w' gives the option name "p2w".
QString poolOption(int pool, char field) { return QStringLiteral("p%1%2").arg(pool).arg(QLatin1Char(field)); }

}  // namespace

UpdatePoolsCommand::UpdatePoolsCommand()
    : CliCommand(QStringLiteral("update-pools"), QStringLiteral("Update device pools in range"), {}) {}

void UpdatePoolsCommand::addCommandOptions() {
    ArgParser& parser = argParser();
    parser.addSeparator(QStringLiteral(
        "Pool options:\nYou can use patterns for changing pools for worker field:\n - {ip1}, {ip4}, {ip3}, {ip4} "
        "patterns to insert digits from miner ip\n - {host} or {h} from hostname (Quorrel only)\n - {n} number (from "
        "zero)\n - {mac} for MAC address (Quorrel only)\n"));
    // Registers nine options, p1u to p3p, in slot order and then field order.
    for (int pool = 1; pool <= 3; ++pool) {
        parser.addOption({.name = poolOption(pool, 'u'), .help = QStringLiteral("Url for pool %1").arg(pool)});
        parser.addOption({.name = poolOption(pool, 'w'), .help = QStringLiteral("Worker for pool %1").arg(pool)});
        parser.addOption({.name = poolOption(pool, 'p'), .help = QStringLiteral("Password for pool %1").arg(pool)});
    }
    parser.addSeparator(QStringLiteral(
        "Please make sure you're specify all params for a pool. Other way there going to be an error.\n\rIf you want "
        "to reset pool field - specify \"\" as a value\n"));
}

QCoro::Task<std::optional<QString>> UpdatePoolsCommand::getOptionsError() {
    QStringList messages;
    // For each slot, counts how many of its three options were given and collects the labels of
    // the missing ones.
    for (int pool = 1; pool <= 3; ++pool) {
        const std::pair<char, const char*> fields[] = {{'u', "url"}, {'w', "worker"}, {'p', "password"}};
        QStringList missing;
        int given = 0;
        for (const auto& [field, label] : fields) {
            if (results().wasParsed(poolOption(pool, field))) {
                ++given;
            } else {
                missing << QString::fromLatin1(label);
            }
        }
        // A slot with none of its options given stays unchanged, and three means complete. One or
        // two is an error that names the missing fields, for example "url given, worker, password
        // missing" when only p1u is given.
        if (given > 0 && given < 3) {
            messages << QStringLiteral("Pool %1 has present one of the fields but %2 is missing")
                            .arg(pool)
                            .arg(missing.join(QStringLiteral(", ")));
        }
    }
    // All incomplete slots are reported together, before any validation takes place.
    if (!messages.isEmpty()) co_return messages.join(QLatin1Char('\n'));
    // A change that does not validate would be sent with an empty worker name.
    std::vector<PoolChange> changes = poolChanges();
    for (int pool = 1; pool <= 3; ++pool) {
        // poolChanges always returns three entries, so the index pool - 1 is in range.
        PoolChange& change = changes[static_cast<std::size_t>(pool - 1)];
        // Only edited slots are validated, since unchanged and cleared slots have no values to
        // check.
        if (change.marker() != PoolMarker::edit) continue;
        if (const std::optional<QString> error = change.validate()) {
            messages << QStringLiteral("Pool %1: %2").arg(pool).arg(*error);
        }
    }
    // Validation faults of all the slots are joined into one message, and the base checks run only
    // when there are none.
    if (!messages.isEmpty()) co_return messages.join(QLatin1Char('\n'));
    co_return co_await CliCommand::getOptionsError();
}

std::vector<PoolChange> UpdatePoolsCommand::poolChanges() const {
    std::vector<PoolChange> changes;
    for (int pool = 1; pool <= 3; ++pool) {
        PoolChange change = PoolChange::empty();
        // Only the url option decides whether the slot is touched. Once getOptionsError has
        // passed, the worker and the password options are given too.
        if (results().wasParsed(poolOption(pool, 'u'))) {
            const MinerPool given{.url = results().value(poolOption(pool, 'u')).value_or(QString()),
                                  .user = results().value(poolOption(pool, 'w')).value_or(QString()),
                                  .password = results().value(poolOption(pool, 'p')).value_or(QString())};
            // Example: p1u "", p1w "" and p1p "" mark slot 1 as empty, while any non-empty value
            // among them makes the slot an edit.
            if (given.url.isEmpty() && given.user.isEmpty() && given.password.isEmpty()) {
                // Three empty values clear the slot.
                change.setMarker(PoolMarker::empty);
            } else {
                change.fillFromMinerPool(given);
                change.setMarker(PoolMarker::edit);
                change.validate();
            }
        }
        // Each slot gets one clone, and a slot that was not given stays as PoolChange::empty()
        // made it.
        changes.push_back(change.clone());
    }
    return changes;
}

QCoro::Task<void> UpdatePoolsCommand::runCliCommand(MinersMap miners) {
    std::vector<std::optional<PoolChange>> changes;
    // Each change is cloned again into the optional form that changePools takes, and all three
    // slots are always sent.
    for (const PoolChange& change : poolChanges()) changes.emplace_back(change.clone());
    co_await MinersService::instance()->changePools(ipsOf(miners), std::move(changes));
}
