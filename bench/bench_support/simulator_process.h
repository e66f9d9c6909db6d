#pragma once

#include <QProcess>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>

class QTemporaryDir;

// The standalone device simulator as a child process, serving the described
// devices on loopback addresses until it is destroyed.
class SimulatorProcess {
public:
    SimulatorProcess();
    ~SimulatorProcess();

    // Starts it with {"devices": [...]} over `processes` processes and waits
    // for "ready"; it stops by itself after `lifetime`. Throws
    // std::runtime_error when it does not get there.
    void start(const nlohmann::ordered_json& devices, int processes,
               std::chrono::seconds timeout = std::chrono::seconds(300),
               std::chrono::seconds lifetime = std::chrono::seconds(1800));
    void stop();

private:
    std::unique_ptr<QTemporaryDir> _dir;
    QProcess _process;
};
