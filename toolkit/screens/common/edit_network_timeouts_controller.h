#pragma once

#include <QHash>
#include <QString>

#include <tsl/ordered_map.h>

#include <memory>
#include <optional>
#include <vector>

#include "toolkit/screens/common/timeout_input_controller.h"
#include "toolkit_services/models/settings/network_timeout_settings.h"
#include "toolkit_services/util/stream_subject.h"

// The editing state of the five network timeouts, for one range (range mode:
// an override box, and the range keeps only the ticked fields) or for the
// application (every field edited directly). Loading never changes the loaded
// record; getUpdatedValue() builds a new one. Main thread only.
class EditNetworkTimeoutsController {
public:
    using Inputs = tsl::ordered_map<QString, std::shared_ptr<TimeoutInputController>>;
    using Field = std::optional<double> NetworkTimeoutSettings::*;

    struct FieldInfo {
        QString label;
        // Stable key for object names ("sendFile").
        QString key;
        Field field;
    };
    // "Miner detection", "Connection timeout", "Send data", "Receive response", "Send file".
    static const std::vector<FieldInfo>& fields();

    explicit EditNetworkTimeoutsController(std::optional<NetworkTimeoutSettings> timeouts = std::nullopt,
                                           bool isGlobalSettings = false);
    EditNetworkTimeoutsController(const EditNetworkTimeoutsController&) = delete;
    EditNetworkTimeoutsController& operator=(const EditNetworkTimeoutsController&) = delete;
    ~EditNetworkTimeoutsController();

    // True when loaded with a record.
    StreamSubject<bool> overrideStream;
    // The five fields by label, in the order of fields(); a new map on every load.
    StreamSubject<Inputs> inputs;

    const std::optional<NetworkTimeoutSettings>& timeouts() const { return _timeouts; }
    bool isGlobalSettings() const { return _isGlobalSettings; }
    std::shared_ptr<TimeoutInputController> input(const QString& label) const;

    // Loads the record (or none): the override box, and five new fields, each
    // showing the record's value (ticked) or the built-in default (unticked).
    // In application mode every field counts as ticked, so a value typed into
    // a field the record lacked is kept on save.
    void setTimeouts(std::optional<NetworkTimeoutSettings> timeouts);

    // Range mode with the override box unticked: none. Otherwise a new record
    // of the five fields' values.
    std::optional<NetworkTimeoutSettings> getUpdatedValue() const;

    void dispose();

private:
    Inputs buildInputs() const;
    void disposeInputs();

    std::optional<NetworkTimeoutSettings> _timeouts;
    const bool _isGlobalSettings;
};
