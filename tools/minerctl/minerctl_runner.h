#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "toolkit_services/models/settings/app_settings.h"

class Miner;

// Parses a minerctl command line and runs its operations on one miner:
//   minerctl <family> <address> <operation> [arguments...] [-- <operation> ...] [--settings FILE]
// The outcome is one JSON object: {"ok", "error", "result", "readings",
// "failedUpdates", "unlockAttempted"}.
class MinerctlRunner {
public:
    struct Operation {
        QString name;
        QStringList arguments;
    };

    struct Command {
        QString family;
        QString address;
        std::optional<QString> settingsFile;
        std::vector<Operation> operations;
    };

    // Throws std::invalid_argument with a usage text for a malformed line.
    static Command parse(const QStringList& arguments);
    // The settings of the file, or the defaults without one. Throws
    // std::invalid_argument when the file cannot be read or decoded.
    static AppSettings loadSettings(const std::optional<QString>& file);
    static QString usage();

    // Runs the operations in order, stopping at the first failure. Needs the
    // settings service and the worker pool.
    static QCoro::Task<nlohmann::ordered_json> run(std::shared_ptr<Miner> miner, std::vector<Operation> operations,
                                                   AppSettings settings);

    // The output object with no miner (a failure before one was built).
    static nlohmann::ordered_json failure(const QString& error);
};
