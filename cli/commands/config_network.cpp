/*
 * Implements "config-network", which reads CSV lines of network changes and applies them to the
 * Quorrel miners at the listed current addresses. getOptionsError checks that a path or a
 * redirected standard input supplies the data before the base checks run. runCliCommand reads and
 * parses the lines, keys each change by its current address, discovers those addresses through the
 * task service, keeps only the Quorrel miners and passes them with the changes to
 * quorrelConfigureNetwork. The map of miners it receives is not used, because the command has no
 * range of its own.
 */
#include "cli/commands/config_network.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "cli/console_tools/console.h"
#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/models/miners/implementations/quorrel.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"

namespace {

// configPath reads this same name back, so registration and lookup stay in step.
const QString fileOption = QStringLiteral("file");

}  // namespace

// The flags remove the "ips" option and the filter options, so the base run has no range to scan
// or filter for this command.
ConfigNetwork::ConfigNetwork()
    : CliCommand(
          QStringLiteral("config-network"),
          QStringLiteral(
              "Miner network configuration\n\nUpdate miners configuration by provided CSV formatted file.\nFile format "
              "description:\n1. Current Address - current miner ip address\n2. Hostname - updated hostname (leave "
              "blank if no changes required)\n3. DHCP - use DHCP (true) or static ip (false)\n** Rest columns must be "
              "filled for static ip settings only **\n4. IP Address - new miner ip address (ex. 192.168.0.5)\n5. Mask "
              "- network mask (ex. 255.255.255.0)\n6. Gateway - gateway address (ex. 192.168.0.1)\n7. DNS1 - main DNS "
              "server (ex. 192.168.0.1)\n8. DNS2 - secondary DNS server (ex. 8.8.8.8)\n\nFile content "
              "example:\nCurrent Address,Hostname,DHCP,IP Address,Mask,Gateway,DNS1,DNS2\n192.168.0.5,Antminer,false,"
              "192.168.1.5,255.255.255.0,192.168.1.1,8.8.8.8,8.8.4.4\n10.0.0.217,,true,,,,,\n10.0.0.218,,true\n"),
          {.removeIps = true, .removeMinerFilters = true}) {}

void ConfigNetwork::addCommandOptions() {
    argParser().addOption({.name = fileOption,
                           .abbreviation = QStringLiteral("f"),
                           .help = QStringLiteral("miners configuration\n")});
}

// The option takes priority over free arguments, and only the first free argument counts. Example:
// "-f a.csv b.csv" reads a.csv, while "b.csv c.csv" reads b.csv.
std::optional<QString> ConfigNetwork::configPath() const {
    if (results().wasParsed(fileOption)) return results().value(fileOption);
    if (!results().rest().isEmpty()) return results().rest().first();
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> ConfigNetwork::getOptionsError() {
    try {
        // A redirected standard input takes priority, so in that case a path is neither required
        // nor checked.
        const bool fromStdin = Console::stdinIsFile();
        const std::optional<QString> path = configPath();
        if (!path && !fromStdin) co_return QStringLiteral("[file] network configuration was not provided");
        // A missing path and a path that names a directory both give this message.
        if (!fromStdin && !QFileInfo(*path).isFile()) {
            co_return QStringLiteral(
                "[file] could not be found. Please check \"file\" argument and file existence");
        }
    } catch (const std::exception& error) {
        // An exception raised while checking becomes the option fault instead of leaving the
        // coroutine.
        co_return QStringLiteral("[file] could not be found: ") + QString::fromUtf8(error.what());
    }
    // The base checks run only after the file checks, so a missing file is reported first.
    co_return co_await CliCommand::getOptionsError();
}

QStringList ConfigNetwork::readConfig() const {
    // This follows the same rule as getOptionsError: standard input is read whenever it is a file,
    // even when a path was also given.
    if (Console::stdinIsFile()) {
        // Byte per character, split at "\n" only.
        return QString::fromLatin1(Console::readStdin()).split(QLatin1Char('\n'));
    }
    const QString path = configPath().value_or(QString());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw AppException(QStringLiteral("Could not read \"%1\": %2").arg(path, file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    // Decoding the whole buffer at once with a stateless decoder makes any invalid or cut-off
    // UTF-8 sequence set hasError, so the file is rejected rather than read with replacement
    // characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) throw AppException(QStringLiteral("Could not read \"%1\": not UTF-8 text").arg(path));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Dropping a trailing carriage return makes CRLF files give the same lines as LF files. Lines
    // from standard input keep theirs.
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    }
    return lines;
}

std::vector<MinerNetworkConfigChange> ConfigNetwork::parseConfigurations(const QStringList& lines) {
    std::vector<MinerNetworkConfigChange> changes;
    // Index 0 is the header row and is skipped. The index passed on is the line's zero-based
    // position, so the first data row is numbered 1.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // Blank lines and lines holding only a carriage return are skipped, which also covers the
        // empty piece after a final newline.
        if (line.isEmpty() || line == QStringLiteral("\r")) continue;
        try {
            changes.push_back(MinerNetworkConfigChange::fromCsvFileLine(line, static_cast<int>(i)));
        } catch (...) {
            // A line that fails to parse is reported and skipped, and the other lines are still
            // applied.
            Console::write(errorText(std::current_exception()) + QLatin1Char('\n'));
        }
    }
    return changes;
}

QCoro::Task<void> ConfigNetwork::runCliCommand(MinersMap miners) {
    Q_UNUSED(miners);
    const std::vector<MinerNetworkConfigChange> parsed = parseConfigurations(readConfig());

    // By address, canonical text; a later line replaces an earlier one.
    MinersTaskService::NetworkChanges changes;
    MinersTaskService::IpRanges ranges;
    // Each change is taken by value because its currentIp may be rewritten and the change is then
    // moved into the map.
    for (MinerNetworkConfigChange change : parsed) {
        NetworkRange range(change.currentIp, QString(), true);
        const IpAddressSequence addresses = range.ipAddresses();
        // When the current address expands to exactly one address, the change is keyed by that
        // address's text, so different spellings of one address land on the same key. Otherwise
        // the text stays as written.
        if (addresses.size() == 1) change.currentIp = *addresses.begin();
        const QString ip = change.currentIp;
        // With insert_or_assign, a later line for the same address replaces both the earlier
        // change and the earlier range.
        changes.insert_or_assign(ip, std::move(change));
        ranges.insert_or_assign(ip, std::move(range));
    }
    std::vector<QString> ips;
    // The addresses follow the map's key order, one for each distinct address.
    for (const auto& [ip, change] : changes) ips.push_back(ip);

    const auto taskService = MinersTaskService::instance();
    const std::vector<std::shared_ptr<Miner>> found = co_await taskService->discoverMiners(ips, {}, ranges);
    MinersMap acceptable;
    for (const auto& miner : found) {
        // Only Quorrel miners are kept, and any other kind found at a listed address is dropped
        // without a message.
        if (std::dynamic_pointer_cast<Quorrel>(miner)) acceptable.insert_or_assign(miner->ip(), miner);
    }
    // Nothing is sent when no Quorrel miner answered.
    if (acceptable.empty()) {
        Console::write(QStringLiteral("No acceptable miners discovered. Please check connection\n"));
        co_return;
    }
    // The parsed count includes lines later merged by address, so it can be larger than the number
    // of distinct changes.
    Console::write(QStringLiteral("\n%1 configurations successfully parsed from file\n%2 acceptable miners where "
                                  "discovered\n")
                       .arg(parsed.size())
                       .arg(acceptable.size()));
    // The whole change map is passed, including addresses where no acceptable miner was found.
    co_await taskService->quorrelConfigureNetwork(std::move(acceptable), std::move(changes));
}
