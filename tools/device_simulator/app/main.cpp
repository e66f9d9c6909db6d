// Standalone device simulator for end-to-end runs and benchmarks.
//
//   device_simulator --config devices.json [--device family[@address]]...
//                    [--max-seconds 300] [--log requests.jsonl]
//                    [--processes n | --shard k/n]
//
// Prints one line per device ("<name> <family> <address> <role>=<port> ...")
// and then "ready"; stops by itself after --max-seconds. With --processes n
// the devices are served by n child processes (each one serves every n-th
// device, as with --shard k/n), so that tens of thousands of devices fit
// within the descriptor limit of a process.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <sys/prctl.h>
#include <sys/resource.h>

#include <csignal>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>

#include "tools/device_simulator/device_simulator.h"
#include "tools/device_simulator/family_registry.h"
#include "tools/device_simulator/shard_launcher.h"

using namespace device_simulator;

namespace {

// Every listener and connection is a descriptor: take all the process may have.
void raiseDescriptorLimit() {
    // Only the soft limit is raised, up to the hard limit; a failing getrlimit or setrlimit is
    // ignored and the process keeps its current limit.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Device i is served when i % count == index; the defaults 0/1 serve every device.
struct Shard {
    int index = 0;
    int count = 1;
};

// "k/n" with 0 <= k < n.
std::optional<Shard> parseShard(const QString& text) {
    // Example: "2/4" gives index 2 and count 4, while "4/4", "1/0", "a/2" and "1/2/3" all give
    // nullopt.
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 2) return std::nullopt;
    bool okIndex = false;
    bool okCount = false;
    Shard shard{parts[0].toInt(&okIndex), parts[1].toInt(&okCount)};
    if (!okIndex || !okCount || shard.count < 1 || shard.index < 0 || shard.index >= shard.count) return std::nullopt;
    return shard;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated mining devices on loopback addresses"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("config"), QStringLiteral("JSON description of the devices."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("device"), QStringLiteral("A device with its defaults: family[@address]."),
                      QStringLiteral("description")});
    parser.addOption({QStringLiteral("max-seconds"), QStringLiteral("Stop after this many seconds (300)."),
                      QStringLiteral("seconds"), QStringLiteral("300")});
    parser.addOption({QStringLiteral("log"), QStringLiteral("Append every request as one JSON line to this file."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("processes"), QStringLiteral("Serve the devices from this many processes (1)."),
                      QStringLiteral("n"), QStringLiteral("1")});
    parser.addOption({QStringLiteral("shard"), QStringLiteral("Serve only every n-th device, from the k-th (0-based)."),
                      QStringLiteral("k/n")});
    parser.process(app);
    // process() has already exited on --help or an unknown option, so the limit is raised only for
    // a real run.
    raiseDescriptorLimit();

    bool processesOk = false;
    const int processes = parser.value(QStringLiteral("processes")).toInt(&processesOk);
    // Anything not a number or outside 1..64 ends with exit code 2, the code used for every usage
    // error here.
    if (!processesOk || processes < 1 || processes > 64) {
        std::cerr << "--processes must be a number from 1 to 64\n";
        return 2;
    }
    Shard shard;
    if (parser.isSet(QStringLiteral("shard"))) {
        const auto parsed = parseShard(parser.value(QStringLiteral("shard")));
        // A malformed k/n is a usage error, and so is --shard given together with --processes
        // above 1.
        if (!parsed || processes > 1) {
            std::cerr << "--shard must be k/n with 0 <= k < n, without --processes\n";
            return 2;
        }
        shard = *parsed;
        // A shard ends with the process that started it, however that one ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
    }

    std::vector<DeviceDescription> descriptions;
    try {
        // Devices from the config file come first, then each --device in command-line order; this
        // order decides which shard serves which device.
        if (parser.isSet(QStringLiteral("config"))) {
            QFile file(parser.value(QStringLiteral("config")));
            if (!file.open(QIODevice::ReadOnly)) {
                std::cerr << "cannot read " << file.fileName().toStdString() << "\n";
                return 2;
            }
            const QByteArray text = file.readAll();
            // Both a JSON parse error and the std::invalid_argument from listFromJson are caught
            // below and reported as a bad description.
            descriptions = DeviceDescription::listFromJson(nlohmann::ordered_json::parse(text.constBegin(), text.constEnd()));
        }
        for (const QString& value : parser.values(QStringLiteral("device"))) {
            DeviceDescription description;
            const auto at = value.indexOf(QLatin1Char('@'));
            description.family = at < 0 ? value : value.left(at);
            if (at >= 0) description.address = value.mid(at + 1);
            descriptions.push_back(description);
        }
    } catch (const std::exception& e) {
        std::cerr << "bad description: " << e.what() << "\n";
        return 2;
    }
    // The message lists the registered family names, so the user can see what to pass.
    if (descriptions.empty()) {
        std::cerr << "no devices given (families: " << FamilyRegistry::names().join(QStringLiteral(", ")).toStdString()
                  << ")\n";
        return 2;
    }
    bool ok = false;
    const int maxSeconds = parser.value(QStringLiteral("max-seconds")).toInt(&ok);
    // Zero and negative values are refused, as is any text that is not a number.
    if (!ok || maxSeconds <= 0) {
        std::cerr << "--max-seconds must be a positive number\n";
        return 2;
    }

    if (processes > 1) {
        // The children get the same arguments minus both spellings of --processes, and mid(1)
        // drops the program name. Example: [--config, a.json, --processes, 4] becomes [--config,
        // a.json]. After a removal, i is stepped back so the element that moved into slot i is
        // checked too.
        QStringList arguments = app.arguments().mid(1);
        for (qsizetype i = 0; i < arguments.size(); ++i) {
            if (arguments[i] == QLatin1String("--processes")) {
                arguments.remove(i, std::min<qsizetype>(2, arguments.size() - i));
                --i;
            } else if (arguments[i].startsWith(QLatin1String("--processes="))) {
                arguments.remove(i);
                --i;
            }
        }
        // In this mode the parent serves no devices itself; it only runs its event loop until the
        // --max-seconds timer quits it.
        ShardLauncher launcher(app.applicationFilePath(), arguments, processes);
        if (!launcher.start()) return 1;
        QTimer::singleShot(maxSeconds * 1000, &app, &QCoreApplication::quit);
        return app.exec();
    }

    DeviceSimulator simulator;
    // Nothing reads the entries here: keep none (a long run would pile them up).
    simulator.requestLog().setKeepEntries(false);
    // The file and the mutex live in main's frame and the sink captures them by pointer and by
    // reference, which is why the sink is cleared before main returns.
    std::unique_ptr<QFile> logFile;
    std::mutex logMutex;
    if (parser.isSet(QStringLiteral("log"))) {
        logFile = std::make_unique<QFile>(parser.value(QStringLiteral("log")));
        if (!logFile->open(QIODevice::WriteOnly | QIODevice::Append)) {
            std::cerr << "cannot write " << logFile->fileName().toStdString() << "\n";
            return 2;
        }
        QFile* out = logFile.get();
        // The mutex serialises the writes, so each entry stays one whole line, and the flush after
        // every line keeps the file current even if the process is killed.
        simulator.requestLog().setSink([out, &logMutex](const RequestLogEntry& entry) {
            std::lock_guard lock(logMutex);
            out->write(QByteArray::fromStdString(entry.toJson().dump()) + '\n');
            out->flush();
        });
    }
    for (std::size_t i = 0; i < descriptions.size(); ++i) {
        // Round-robin split: with --shard 1/3, devices 1, 4, 7, … are served here.
        if (static_cast<int>(i % static_cast<std::size_t>(shard.count)) != shard.index) continue;
        const auto& description = descriptions[i];
        try {
            const auto device = simulator.addDevice(description);
            std::string line = device->name().toStdString() + " " + device->family().toStdString() + " " +
                               device->addressText().toStdString();
            for (const auto& [role, port] : device->ports()) line += " " + role.toStdString() + "=" + std::to_string(port);
            std::cout << line << std::endl;
        } catch (const std::exception& e) {
            // One device that fails to start ends the whole run with code 1; devices already
            // started go away with the simulator.
            std::cerr << "cannot start a " << description.family.toStdString() << " device: " << e.what() << "\n";
            return 1;
        }
    }
    // std::endl flushes, so a reader waiting for "ready" sees it at once.
    std::cout << "ready" << std::endl;
    QTimer::singleShot(maxSeconds * 1000, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    // simulator is destroyed after logFile and logMutex, so the sink is emptied first; this way no
    // request arriving during shutdown writes through a destroyed mutex or file.
    simulator.requestLog().setSink({});
    return rc;
}
