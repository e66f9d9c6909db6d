/*
 * Base behaviour for miner commands: it registers the shared filter, settings and ip-range options
 * after the subclass's own. On run it checks mandatory options, reads network ranges, brings up
 * the services, discovers miners, filters them and hands the result to runCliCommand. The three
 * construction flags decide which option groups exist and which of these steps run. Parsed results
 * are kept in _results, which run sets before anything reads it. Services are initialized and
 * disposed within initInfrastructureAndRun.
 */
#include "cli/commands/cli_command.h"

#include <QCoroTimer>

#include "cli/commands/cli_settings_file.h"
#include "cli/commands/miner_filters.h"
#include "cli/console_tools/console.h"
#include "cli/console_tools/cli_task_progress_handler.h"
#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/models/tasks/implementations/install_firmware_task/install_fw_force_model_enum.h"
#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "toolkit_services/services/logging_service/logging_service.h"
#include "toolkit_services/services/miner_discoverer/miner_discoverer.h"
#include "toolkit_services/services/miners_service/miners_service.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"

namespace {

// These names are shared by option registration and the later lookups in _results, so both sides
// use the same text.
const QString ipsOption = QStringLiteral("ips");
const QString settingsOption = QStringLiteral("settings");

// The wire texts of the models that a firmware install can be forced to.
QStringList modelTexts() {
    QStringList texts;
    for (const InstallFwForceModelEnum model : installFwForceModels()) texts << installFwForceModelWireText(model);
    return texts;
}

// An argument fault told to the operator as it is.
class ArgumentFault : public std::runtime_error {
public:
    explicit ArgumentFault(const QString& text) : std::runtime_error(text.toStdString()) {}
};

}  // namespace

CliCommand::CliCommand(QString name, QString description, Flags flags)
    : Command(std::move(name), std::move(description)),
      _removeIps(flags.removeIps),
      _filtersMandatory(flags.isMinersFiltersMandatory),
      _removeMinerFilters(flags.removeMinerFilters) {}

// The subclass's options come first in registration and usage. addOption throws on a repeated name
// or letter, so a subclass must avoid h and s, plus p, t and m when filters are kept, and i when
// ips are kept.
void CliCommand::registerOptions() {
    addCommandOptions();
    ArgParser& parser = argParser();
    if (!_removeMinerFilters) {
        // Each filter is marked mandatory only for commands built with mandatory filters;
        // missedMandatoryOptions reads that mark.
        parser.addOption({.name = QStringLiteral("platform"),
                          .abbreviation = QStringLiteral("p"),
                          .help = QStringLiteral("Filter miners by platform"),
                          .allowed = {QStringLiteral("xil"), QStringLiteral("aml"), QStringLiteral("bb"),
                                      QStringLiteral("cv")},
                          .mandatory = _filtersMandatory});
        parser.addOption({.name = QStringLiteral("install-type"),
                          .abbreviation = QStringLiteral("t"),
                          .help = QStringLiteral("Filter miners by install type"),
                          .allowed = {QStringLiteral("sd"), QStringLiteral("nand")},
                          .mandatory = _filtersMandatory});
        parser.addOption({.name = QStringLiteral("model"),
                          .abbreviation = QStringLiteral("m"),
                          .help = QStringLiteral("Filter miners by model"),
                          .allowed = modelTexts(),
                          .mandatory = _filtersMandatory});
        parser.addOption({.name = QStringLiteral("inc-fw-ver"),
                          .help = QStringLiteral(
                              "Filter miners by installed (includes) firmware version\nNote version comparation is "
                              "matching substring entry.\nFor example if you've entered 1.0.0 this will include "
                              "1.0.0-alpha")});
        parser.addOption({.name = QStringLiteral("exc-fw-ver"),
                          .help = QStringLiteral(
                              "Filter miners by installed (excludes) firmware version\nNote version comparation is "
                              "matching substring entry.\nFor example if you've entered 1.0.0 this will exclude "
                              "1.0.0-alpha")});
    }
    // Always registered with a default, so value(settings) always has a value later.
    parser.addOption({.name = settingsOption,
                      .abbreviation = QStringLiteral("s"),
                      .help = QStringLiteral("Path to settings file"),
                      .defaultsTo = QString::fromLatin1(CliSettingsFile::defaultFileName)});
    if (!_removeIps) {
        parser.addOption({.name = ipsOption,
                          .abbreviation = QStringLiteral("i"),
                          .help = QStringLiteral(
                              "Ip range to scan.\nAvailable formats:\n  10.0.0.1-10.0.0.255 or its shortening: "
                              "10.0.0.1-255, 10.0.1.1-1.255\nYou can omit argument name for ip ranges")});
        // Printed in usage as its own block after the ips option.
        parser.addSeparator(QStringLiteral(
            "Ip range at the end of command could look like:\ntoolkit cli update -p xil -m s19 -t nand -u "
            "./path/to/file/general-s19-version-update.tar.gz 10.0.0.1-255"));
    }
}

QCoro::Task<std::optional<QString>> CliCommand::getOptionsError() { co_return std::nullopt; }

std::vector<QString> CliCommand::ipsOf(const MinersMap& miners) {
    std::vector<QString> ips;
    ips.reserve(miners.size());
    for (const auto& [ip, miner] : miners) ips.push_back(ip);
    return ips;
}

// Defaults do not count, since wasParsed looks only at the command line, so a mandatory option
// with a default must still be typed. Ips count as missing only when there is no --ips, no free
// argument and stdin is not a file.
QStringList CliCommand::missedMandatoryOptions() const {
    QStringList missing;
    for (const ArgOption* option : argParser().options()) {
        if (option->mandatory && !_results.wasParsed(option->name)) missing << option->name;
    }
    if (!_removeIps && !_results.wasParsed(ipsOption) && _results.rest().isEmpty() && !Console::stdinIsFile()) {
        missing << ipsOption;
    }
    return missing;
}

// Sources in order: stdin when it is a file, then --ips, then the first free argument; later free
// arguments are ignored. Stdin text may yield several ranges, each rebuilt with true as third
// argument; the command line yields at most one, with an empty description.
std::vector<NetworkRange> CliCommand::parseNetworkRanges() const {
    std::vector<NetworkRange> ranges;
    if (Console::stdinIsFile()) {
        const QString text = QString::fromLatin1(Console::readStdin());
        for (const NetworkRange& found : NetworkRange::parseFromString(text)) {
            ranges.emplace_back(found.query(), found.description(), true, found.timeouts(), found.unlock());
        }
        return ranges;
    }
    const std::optional<QString> text = _results.wasParsed(ipsOption) ? _results.value(ipsOption)
                                        : _results.rest().isEmpty()   ? std::nullopt
                                                                      : std::optional(_results.rest().first());
    if (text) ranges.emplace_back(*text, QString(), true);
    return ranges;
}

// Fills ranges and returns an error text prefixed with "argument parsing error: ", or none.
// Exceptions thrown while reading ranges are caught here too, so a malformed range becomes a
// message rather than an exception.
QCoro::Task<std::optional<QString>> CliCommand::optionsError(std::vector<NetworkRange>& ranges) {
    std::optional<QString> error;
    try {
        if (!_removeIps) {
            ranges = parseNetworkRanges();
            if (ranges.empty()) throw ArgumentFault(QStringLiteral("[ips] argument error: 0 correct network ranges found"));
            // The running total is checked after each range, so the check stops at the first range
            // that crosses the limit. With a limit of 256, ranges of 200 and 100 addresses fail at
            // the second.
            int64_t total = 0;
            for (const NetworkRange& range : ranges) {
                total += range.length();
                if (total > maxAddresses) {
                    throw ArgumentFault(
                        QStringLiteral("[ips] argument error: more than %1 ips in range").arg(maxAddresses));
                }
            }
            // Ranges that were found but hold no addresses end here.
            if (total == 0) throw ArgumentFault(QStringLiteral("[ips] argument error: 0 ips in range"));
        }
        // getOptionsError runs whether or not ips are in use.
        error = co_await getOptionsError();
    } catch (const ArgumentFault& fault) {
        error = QString::fromUtf8(fault.what());
    } catch (...) {
        error = errorText(std::current_exception());
    }
    if (error) error = QStringLiteral("argument parsing error: ") + *error;
    co_return error;
}

// Both early exits print and then return normally, so CliCommander reports no failure for them.
QCoro::Task<void> CliCommand::run(ArgResults results) {
    // Stored first because missedMandatoryOptions, parseNetworkRanges and the filters all read
    // _results.
    _results = std::move(results);
    const QStringList missing = missedMandatoryOptions();
    if (!missing.isEmpty()) {
        Console::write(QStringLiteral("\r\nCould not find required options:\r\n") + missing.join(QStringLiteral(", ")) +
                       QStringLiteral(".\r\nPlease check command usage:\r\n"));
        Console::print(usage());
        co_return;
    }
    std::vector<NetworkRange> ranges;
    if (const std::optional<QString> error = co_await optionsError(ranges)) {
        Console::write(QStringLiteral("Error parsing command arguments:\r\n") + *error + QStringLiteral("\r\n"));
        co_return;
    }
    co_await initInfrastructureAndRun(std::move(ranges));
}

QCoro::Task<void> CliCommand::initInfrastructureAndRun(std::vector<NetworkRange> ranges) {
    // The settings path comes from --settings or its default; the file is read, or created when
    // needed.
    const AppSettings settings = CliSettingsFile::readOrCreate(
        _results.value(settingsOption).value_or(QString::fromLatin1(CliSettingsFile::defaultFileName)));
    SettingsService* settingsService = SettingsService::initialize(settings);
    LoggingService::initialize(settingsService, false);
    IsolateService::initialize();
    auto discoverer = std::make_shared<MinerDiscoverer>(settingsService);
    const auto taskService = MinersTaskService::initialize(discoverer, settingsService);
    // The latest map of known miners handed over by the miners service.
    auto knownMiners = std::make_shared<MinersMap>();
    // The callback replaces the whole shared map on every hand-over; the shared pointer keeps the
    // map alive for the lambda as well.
    const auto minersService =
        MinersService::initialize([knownMiners](const MinersMap& miners) { *knownMiners = miners; });
    auto progress = std::make_unique<CliTaskProgressHandler>(taskService);

    // Discovery runs only when ips are in use.
    if (!_removeIps) co_await discoverMiners(minersService, taskService, std::move(ranges), knownMiners);

    // Without filter options the kept map goes on as it is.
    const MinersMap chosen =
        _removeIps || _removeMinerFilters ? *knownMiners
                                          : MinerFilters::fromResults(_results, _filtersMandatory).apply(*knownMiners);
    // With ips removed, runCliCommand runs even on an empty map; with ips in use, an empty
    // selection only prints a notice.
    if (_removeIps || !chosen.empty()) {
        if (!_removeIps) Console::write(QStringLiteral("%1 miners selected\r\n").arg(chosen.size()));
        std::exception_ptr failure;
        try {
            co_await runCliCommand(chosen);
        } catch (...) {
            failure = std::current_exception();
        }
        // A failing command is reported here, so the disposals below still run.
        if (failure) Console::write(QStringLiteral("Error during task execution:\r\n") + errorText(failure));
    } else {
        Console::write(QStringLiteral("There is no miners with selected model. Try change model or ip range\r\n"));
    }

    progress->dispose();
    IsolateService::dispose();
    minersService->dispose();
    taskService->dispose();
    LoggingService::dispose();
    Console::write(QStringLiteral("\n\n"));
}

// Starts discovery by setting the ranges, waits for that discovery to finish whatever its outcome,
// then reports how many miners were found.
QCoro::Task<void> CliCommand::discoverMiners(std::shared_ptr<MinersService> minersService,
                                             std::shared_ptr<MinersTaskService> taskService,
                                             std::vector<NetworkRange> ranges, std::shared_ptr<MinersMap> knownMiners) {
    minersService->setNetworkRanges(std::move(ranges), false);
    // The discovery just handed over is the current task.
    if (const std::shared_ptr<QueuedTask> discovery = taskService->currentTask()) {
        const Completer<std::any> completer = discovery->completer;
        try {
            co_await completer.future();
        } catch (...) {
            // Reported by the progress display and the miners service.
        }
    }
    // Lets the miners service hand the found miners over.
    co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    int unlocked = 0;
    // A null miner entry counts as locked.
    for (const auto& [ip, miner] : *knownMiners) unlocked += miner && miner->unlocked() ? 1 : 0;
    Console::write(QStringLiteral("%1 total miners found, %2 unlocked\r\n").arg(knownMiners->size()).arg(unlocked));
}
