/*
 * Holds the timeout editor's state: a fixed table of five fields, an override flag and a map of
 * one TimeoutInputController per label. buildInputs creates the inputs from the loaded record or
 * from the built-in defaults. setTimeouts disposes the old inputs and publishes new ones, and
 * getUpdatedValue reads them back into a new record.
 */
#include "toolkit/screens/common/edit_network_timeouts_controller.h"

const std::vector<EditNetworkTimeoutsController::FieldInfo>& EditNetworkTimeoutsController::fields() {
    static const std::vector<FieldInfo> value{
        {QStringLiteral("Miner detection"), QStringLiteral("detectConnection"),
         &NetworkTimeoutSettings::detectConnection},
        {QStringLiteral("Connection timeout"), QStringLiteral("updateConnection"),
         &NetworkTimeoutSettings::updateConnection},
        {QStringLiteral("Send data"), QStringLiteral("send"), &NetworkTimeoutSettings::send},
        {QStringLiteral("Receive response"), QStringLiteral("receive"), &NetworkTimeoutSettings::receive},
        {QStringLiteral("Send file"), QStringLiteral("sendFile"), &NetworkTimeoutSettings::sendFile},
    };
    return value;
}

EditNetworkTimeoutsController::EditNetworkTimeoutsController(std::optional<NetworkTimeoutSettings> timeouts,
                                                             bool isGlobalSettings)
    : overrideStream(timeouts.has_value()),
      inputs(Inputs{}),
      _timeouts(std::move(timeouts)),
      _isGlobalSettings(isGlobalSettings) {
    inputs.add(buildInputs());
}

EditNetworkTimeoutsController::~EditNetworkTimeoutsController() { dispose(); }

std::shared_ptr<TimeoutInputController> EditNetworkTimeoutsController::input(const QString& label) const {
    const auto it = inputs.value().find(label);
    return it == inputs.value().end() ? nullptr : it->second;
}

EditNetworkTimeoutsController::Inputs EditNetworkTimeoutsController::buildInputs() const {
    Inputs built;
    const NetworkTimeoutSettings& defaults = NetworkTimeoutSettings::defaults();
    for (const FieldInfo& info : fields()) {
        // A missing record, or a field absent from it, gives no loaded value.
        const std::optional<double> loaded = _timeouts ? (*_timeouts).*(info.field) : std::nullopt;
        // For example, if the record lacks receive, the field shows the default receive value, or
        // 0.0 when that default is also empty, and the input starts unticked.
        const double shown = loaded ? *loaded : (defaults.*(info.field)).value_or(0.0);
        auto input = std::make_shared<TimeoutInputController>(shown, loaded.has_value());
        // In application mode, fields the record lacked are ticked, so a value typed there is
        // saved like the others.
        if (_isGlobalSettings && !loaded) input->enabledStream.add(true);
        built.insert({info.label, std::move(input)});
    }
    return built;
}

void EditNetworkTimeoutsController::setTimeouts(std::optional<NetworkTimeoutSettings> timeouts) {
    _timeouts = std::move(timeouts);
    // The old inputs are closed before the new map is published, so their subjects stop taking
    // writes.
    disposeInputs();
    inputs.add(buildInputs());
    // The override flag follows whether a record was loaded.
    overrideStream.add(_timeouts.has_value());
}

std::optional<NetworkTimeoutSettings> EditNetworkTimeoutsController::getUpdatedValue() const {
    if (!_isGlobalSettings && !overrideStream.value()) return std::nullopt;
    NetworkTimeoutSettings updated;
    for (const FieldInfo& info : fields()) {
        const auto in = input(info.label);
        // Each input's getValue decides its field. A label missing from the map leaves the field
        // empty.
        updated.*(info.field) = in ? in->getValue() : std::nullopt;
    }
    return updated;
}

void EditNetworkTimeoutsController::disposeInputs() {
    for (const auto& [label, input] : inputs.value()) input->dispose();
}

void EditNetworkTimeoutsController::dispose() {
    // A closed overrideStream marks an earlier dispose, so calling dispose again, as the
    // destructor does, returns at once.
    if (overrideStream.isClosed()) return;
    disposeInputs();
    overrideStream.close();
    inputs.close();
}
