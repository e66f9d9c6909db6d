// Standalone device simulator for end-to-end runs and benchmarks.
//
//   device_simulator --config devices.json [--device family[@address]]...
//                    [--max-seconds 300] [--log requests.jsonl]
//
// Prints one line per device ("<name> <family> <address> <role>=<port> ...")
// and then "ready"; stops by itself after --max-seconds.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <mutex>

#include "tools/device_simulator/device_simulator.h"
#include "tools/device_simulator/family_registry.h"

using namespace device_simulator;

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
    parser.process(app);

    std::vector<DeviceDescription> descriptions;
    try {
        if (parser.isSet(QStringLiteral("config"))) {
            QFile file(parser.value(QStringLiteral("config")));
            if (!file.open(QIODevice::ReadOnly)) {
                std::cerr << "cannot read " << file.fileName().toStdString() << "\n";
                return 2;
            }
            const QByteArray text = file.readAll();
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
    if (descriptions.empty()) {
        std::cerr << "no devices given (families: " << FamilyRegistry::names().join(QStringLiteral(", ")).toStdString()
                  << ")\n";
        return 2;
    }
    bool ok = false;
    const int maxSeconds = parser.value(QStringLiteral("max-seconds")).toInt(&ok);
    if (!ok || maxSeconds <= 0) {
        std::cerr << "--max-seconds must be a positive number\n";
        return 2;
    }

    DeviceSimulator simulator;
    std::unique_ptr<QFile> logFile;
    std::mutex logMutex;
    if (parser.isSet(QStringLiteral("log"))) {
        logFile = std::make_unique<QFile>(parser.value(QStringLiteral("log")));
        if (!logFile->open(QIODevice::WriteOnly | QIODevice::Append)) {
            std::cerr << "cannot write " << logFile->fileName().toStdString() << "\n";
            return 2;
        }
        QFile* out = logFile.get();
        simulator.requestLog().setSink([out, &logMutex](const RequestLogEntry& entry) {
            std::lock_guard lock(logMutex);
            out->write(QByteArray::fromStdString(entry.toJson().dump()) + '\n');
            out->flush();
        });
    }
    for (const auto& description : descriptions) {
        try {
            const auto device = simulator.addDevice(description);
            std::string line = device->name().toStdString() + " " + device->family().toStdString() + " " +
                               device->addressText().toStdString();
            for (const auto& [role, port] : device->ports()) line += " " + role.toStdString() + "=" + std::to_string(port);
            std::cout << line << std::endl;
        } catch (const std::exception& e) {
            std::cerr << "cannot start a " << description.family.toStdString() << " device: " << e.what() << "\n";
            return 1;
        }
    }
    std::cout << "ready" << std::endl;
    QTimer::singleShot(maxSeconds * 1000, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    simulator.requestLog().setSink({});
    return rc;
}
