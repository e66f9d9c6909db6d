/*
 * Turns a minerctl command line into a Command and runs its operations in sequence on one miner.
 * parse separates "--settings" from the positionals and splits operations at "--" separators. It
 * vets each operation through check, so only known names with the right argument shapes reach run.
 * runOne maps each name onto the matching Miner coroutine and returns that call's JSON report or
 * null. run stops at the first exception, and output builds the single result object. That object
 * holds the error text, the last result and the miner's readings, failed updates and unlock flag.
 */
#include "tools/minerctl/minerctl_runner.h"

#include <QFile>

#include <stdexcept>

#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/models/miners/base/miner_readings_json.h"
#include "toolkit_services/util/bounded_json_parser.h"

using nlohmann::ordered_json;

namespace {

// For example, change-password with one argument throws "change-password takes CURRENT NEW".
void need(const MinerctlRunner::Operation& op, int count, const char* shape) {
    if (op.arguments.size() != count) {
        throw std::invalid_argument(QStringLiteral("%1 takes %2").arg(op.name, QLatin1String(shape)).toStdString());
    }
}

// "url,user,password", "-" (unchanged) or "clear".
std::optional<MinerPool> parsePool(const QString& text) {
    if (text == QLatin1String("-")) return std::nullopt;
    if (text == QLatin1String("clear")) return MinerPool::empty();
    // Only the first two commas split the text. "u,w1,p,x" gives url "u", user "w1" and password
    // "p,x", so the url and user cannot contain commas but the password can.
    const int first = text.indexOf(QLatin1Char(','));
    const int second = first < 0 ? -1 : text.indexOf(QLatin1Char(','), first + 1);
    // Text with fewer than two commas, such as "a,b" or "a", is rejected.
    if (second < 0) throw std::invalid_argument("a pool is url,user,password or - or clear");
    return MinerPool{text.left(first), text.mid(first + 1, second - first - 1), text.mid(second + 1)};
}

// Runs at parse time, so a bad operation anywhere in the chain fails before any miner is built or
// any earlier operation runs.
void check(const MinerctlRunner::Operation& op) {
    const QString& n = op.name;
    if (n == "read" || n == "read-full" || n == "reboot" || n == "restart" || n == "start" || n == "stop" ||
        n == "remove-firmware" || n == "reset-autotune") {
        need(op, 0, "no arguments");
    } else if (n == "unlock") {
        // Zero arguments means the configured unlock, and one argument is a password. Two
        // arguments must be "--api-key" followed by the key, so a lone "--api-key" is taken as a
        // password.
        const bool valid = op.arguments.size() <= 1 ||
                           (op.arguments.size() == 2 && op.arguments[0] == QLatin1String("--api-key"));
        if (!valid) throw std::invalid_argument("unlock takes [password] or [--api-key KEY]");
    } else if (n == "find-miner") {
        need(op, 1, "on or off");
        if (op.arguments[0] != "on" && op.arguments[0] != "off") {
            throw std::invalid_argument("find-miner takes on or off");
        }
    } else if (n == "change-password") {
        need(op, 2, "CURRENT NEW");
    } else if (n == "change-pools") {
        need(op, 3, "three pools");
        // parsePool is called here only for its exceptions. runOne parses the pools again when it
        // runs.
        for (const auto& pool : op.arguments) parsePool(pool);
    } else if (n == "update-firmware") {
        need(op, 1, "FILE");
    } else if (n == "add-api-key") {
        need(op, 2, "KEY DESCRIPTION");
    } else if (n == "delete-api-key") {
        need(op, 1, "KEY");
    } else {
        throw std::invalid_argument(("unknown operation: " + n).toStdString());
    }
}

// Checks the network range's unlock settings first and the app settings second. The first source
// with a non-empty method for this miner's type wins. An entry for the type whose method is empty
// falls through to the next source.
std::optional<UnlockMethod> configuredUnlock(const Miner& miner, const AppSettings& settings) {
    for (const auto* unlock : {miner.networkRange().unlock() ? &*miner.networkRange().unlock() : nullptr,
                               settings.unlock ? &*settings.unlock : nullptr}) {
        if (!unlock) continue;
        auto it = unlock->minersUnlock.find(miner.type());
        if (it != unlock->minersUnlock.end() && it->second) return it->second;
    }
    return std::nullopt;
}

// Operations that return a report yield its toJson(), and all others yield null, so their effect
// shows only in the readings. check has already vetted the name and arguments, so the a[...]
// indexing below is within range.
QCoro::Task<ordered_json> runOne(std::shared_ptr<Miner> miner, MinerctlRunner::Operation op,
                                 const AppSettings& settings) {
    const QString& n = op.name;
    const QStringList& a = op.arguments;
    if (n == "read") {
        // read and read-full differ only in the force flag passed to updateStatisticsInfo.
        co_await miner->updateStatisticsInfo(false);
    } else if (n == "read-full") {
        co_await miner->updateStatisticsInfo(true);
    } else if (n == "unlock") {
        std::optional<UnlockMethod> method;
        if (a.size() == 2) {
            // The two-argument form is "--api-key KEY", so the key is a[1].
            method = UnlockMethod{UnlockTypeEnum::apiKey, a[1], std::nullopt};
        } else if (a.size() == 1) {
            method = UnlockMethod::passwordMethod(a[0]);
        } else {
            method = configuredUnlock(*miner, settings);
        }
        if (!method) throw std::invalid_argument("no unlock method is configured for this family");
        co_await miner->unlock(*method);
    } else if (n == "reboot") {
        co_await miner->reboot();
    } else if (n == "restart") {
        co_await miner->restart();
    } else if (n == "start") {
        co_await miner->start();
    } else if (n == "stop") {
        co_await miner->stop();
    } else if (n == "find-miner") {
        co_await miner->toggleFindMiner(a[0] == "on");
    } else if (n == "change-password") {
        co_return (co_await miner->changePassword(a[0], a[1])).toJson();
    } else if (n == "change-pools") {
        std::vector<std::optional<MinerPool>> pools;
        // Each of the three pools may be nullopt ("-", leave as is) or MinerPool::empty()
        // ("clear").
        for (const auto& pool : a) pools.push_back(parsePool(pool));
        co_return (co_await miner->changePools(std::move(pools))).toJson();
    } else if (n == "update-firmware") {
        // Progress reports are dropped.
        co_return (co_await miner->updateFirmware(a[0], [](double) {})).toJson();
    } else if (n == "remove-firmware") {
        co_return (co_await miner->removeFirmware()).toJson();
    } else if (n == "reset-autotune") {
        co_await miner->resetAutotuneProfiles();
    } else if (n == "add-api-key") {
        co_await miner->addApiKey(a[0], a[1]);
    } else if (n == "delete-api-key") {
        co_await miner->deleteApiKey(a[0]);
    }
    co_return ordered_json(nullptr);
}

// Always writes the same six keys in this order. With no miner, readings, failedUpdates and
// unlockAttempted are null rather than missing.
ordered_json output(bool ok, const std::optional<QString>& error, ordered_json result, const Miner* miner) {
    ordered_json out = ordered_json::object();
    out["ok"] = ok;
    out["error"] = error ? ordered_json(error->toStdString()) : ordered_json(nullptr);
    out["result"] = std::move(result);
    out["readings"] = miner ? readingsToJson(*miner) : ordered_json(nullptr);
    out["failedUpdates"] = miner ? ordered_json(miner->failedUpdates) : ordered_json(nullptr);
    out["unlockAttempted"] = miner ? ordered_json(miner->unlockAttempted) : ordered_json(nullptr);
    return out;
}

}  // namespace

QString MinerctlRunner::usage() {
    return QStringLiteral(
        "usage: minerctl <family> <address> <operation> [arguments...] [-- <operation> ...] [--settings FILE]\n"
        "operations: read, read-full, unlock [password|--api-key KEY], reboot, restart, start, stop,\n"
        "  find-miner on|off, change-password CUR NEW, change-pools P1 P2 P3 (url,user,password | - | clear),\n"
        "  update-firmware FILE, remove-firmware, reset-autotune, add-api-key KEY DESCR, delete-api-key KEY");
}

// First pulls "--settings FILE" out from wherever it appears, then reads the family, address and
// operation chain from what remains. For example, "antminer HOST unlock pw -- reboot --settings
// s.json" gives settingsFile "s.json" and two operations: unlock with ["pw"], then reboot.
MinerctlRunner::Command MinerctlRunner::parse(const QStringList& arguments) {
    Command command;
    QStringList rest;
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--settings")) {
            if (i + 1 >= arguments.size()) throw std::invalid_argument("--settings needs a file");
            command.settingsFile = arguments[++i];
        } else {
            rest.append(arguments[i]);
        }
    }
    // Fewer than three positionals leaves no operation, and the error text is the whole usage.
    if (rest.size() < 3) throw std::invalid_argument(usage().toStdString());
    command.family = rest[0];
    command.address = rest[1];
    Operation current;
    for (int i = 2; i < rest.size(); ++i) {
        const bool separator = rest[i] == QLatin1String("--");
        if (!separator && current.name.isEmpty()) {
            current.name = rest[i];
        } else if (!separator) {
            current.arguments.append(rest[i]);
        }
        // An operation closes at each "--" and at the last token. A leading "--" or two in a row
        // leave the name empty and throw.
        if (separator || i + 1 == rest.size()) {
            if (current.name.isEmpty()) throw std::invalid_argument("an operation is missing around \"--\"");
            check(current);
            command.operations.push_back(std::move(current));
            // Resets after the move so the next operation starts with no name and no arguments.
            current = Operation{};
        }
    }
    // A trailing "--" closes the last operation without opening a new one, so it is caught only
    // here.
    if (rest.last() == QLatin1String("--")) throw std::invalid_argument("an operation is missing after \"--\"");
    return command;
}

// Read failures and decode failures both become invalid_argument, which main reports with exit
// code 2.
AppSettings MinerctlRunner::loadSettings(const std::optional<QString>& file) {
    if (!file) return AppSettings::defaults();
    QFile in(*file);
    if (!in.open(QIODevice::ReadOnly)) {
        throw std::invalid_argument(("cannot read the settings file " + *file).toStdString());
    }
    try {
        return AppSettings::fromJson(BoundedJsonParser::parse(in.readAll()));
    } catch (const std::exception& e) {
        throw std::invalid_argument(std::string("invalid settings file: ") + e.what());
    }
}

// result keeps only the last successful operation's value. On failure the result is null, but the
// readings are still included, so the output shows the miner after the operations that did run.
QCoro::Task<ordered_json> MinerctlRunner::run(std::shared_ptr<Miner> miner, std::vector<Operation> operations,
                                              AppSettings settings) {
    ordered_json result(nullptr);
    std::exception_ptr failure;
    for (const auto& op : operations) {
        try {
            result = co_await runOne(miner, op, settings);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) break;
    }
    if (failure) co_return output(false, errorText(failure), nullptr, miner.get());
    co_return output(true, std::nullopt, std::move(result), miner.get());
}

// Used for failures before a miner exists, such as a bad command line, a bad settings file, an
// unknown family or a throw while building the miner.
ordered_json MinerctlRunner::failure(const QString& error) { return output(false, error, nullptr, nullptr); }
