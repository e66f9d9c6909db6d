/*
 * minerctl's entry point parses the arguments, loads the settings and finds the family's factory.
 * It then starts the shared services, runs the operations on one miner through MinerctlRunner and
 * prints exactly one JSON line. Exit code 2 means the command line, settings file or family was
 * rejected before any service started. Otherwise the code is 0 when the printed object has "ok"
 * true, and 1 when it does not.
 */
#include <QCoreApplication>
#include <QCoroTask>

#include <cstdio>
#include <exception>

#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/models/network_range/network_range.h"
#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "toolkit_services/services/logging_service/logging_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "tools/minerctl/minerctl_family_registry.h"
#include "tools/minerctl/minerctl_runner.h"

namespace {

// Flushes right away so the line is complete even if later shutdown fails. A missing "ok" counts
// as false and maps to exit code 1.
int print(const nlohmann::ordered_json& out) {
    const std::string text = out.dump() + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return out.value("ok", false) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    // Drops the program name so parse sees only the family, address, operations and options.
    arguments.removeFirst();

    MinerctlRunner::Command command;
    AppSettings settings;
    try {
        command = MinerctlRunner::parse(arguments);
        settings = MinerctlRunner::loadSettings(command.settingsFile);
    } catch (const std::exception& e) {
        print(MinerctlRunner::failure(QString::fromUtf8(e.what())));
        return 2;
    }
    const auto* factory = MinerctlFamilyRegistry::instance().find(command.family);
    if (!factory) {
        print(MinerctlRunner::failure(QStringLiteral("unknown family \"%1\"; known: %2")
                                          .arg(command.family, MinerctlFamilyRegistry::instance().names().join(", "))));
        return 2;
    }

    // The services start only once the family is known, since the runner needs the settings
    // service and the worker pool.
    auto* settingsService = SettingsService::initialize(settings);
    LoggingService::initialize(settingsService, false);
    IsolateService::initialize();

    int code = 1;
    try {
        auto miner = (*factory)(command.address, NetworkRange(command.address), settingsService);
        // waitFor drives the event loop until the coroutine ends. Operation failures come back
        // inside the printed object, so the catch below handles throws from building the miner or
        // disposing it.
        code = print(QCoro::waitFor(MinerctlRunner::run(miner, command.operations, settings)));
        miner->dispose();
    } catch (...) {
        code = print(MinerctlRunner::failure(errorText(std::current_exception())));
    }

    // Shuts down in the reverse of start order, after the miner has been disposed.
    IsolateService::dispose();
    LoggingService::dispose();
    return code;
}
