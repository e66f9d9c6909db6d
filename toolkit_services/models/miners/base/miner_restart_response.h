#pragma once

#include <nlohmann/json.hpp>

// The answer to a change: whether the device must reboot or restart mining to apply it.
class MinerRestartResponse {
public:
    constexpr MinerRestartResponse(bool rebootRequired, bool restartRequired)
        : _rebootRequired(rebootRequired), _restartRequired(restartRequired) {}

    // Constant instances.
    static const MinerRestartResponse& none();         // neither required
    static const MinerRestartResponse& withReboot();   // reboot required
    static const MinerRestartResponse& withRestart();  // restart required

    bool rebootRequired() const { return _rebootRequired; }
    bool restartRequired() const { return _restartRequired; }

    // {"rebootRequired": bool, "restartRequired": bool}
    nlohmann::ordered_json toJson() const;

    bool operator==(const MinerRestartResponse&) const = default;

private:
    bool _rebootRequired;
    bool _restartRequired;
};
