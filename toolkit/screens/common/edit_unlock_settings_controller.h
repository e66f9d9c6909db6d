#pragma once

#include <tsl/ordered_map.h>

#include <memory>
#include <optional>

#include "toolkit/screens/common/edit_unlock_method_controller.h"
#include "toolkit_services/models/settings/unlock_settings.h"
#include "toolkit_services/util/stream_subject.h"

// The editing state of unlock settings, for one range (range mode: an
// override box; unticked, the range keeps none) or for the application. One
// method editor per miner type; the application always offers Quorrel,
// Antminer, Avalon and Whats Miner (the stored map's types first, in its
// order, then the missing ones). Loading never changes the loaded record;
// getUpdatedValue() builds a new one. Main thread only.
class EditUnlockSettingsController {
public:
    using Methods = tsl::ordered_map<MinerTypeEnum, std::shared_ptr<EditUnlockMethodController>>;

    // quorrel, stockAntminer, avalon, whatsMiner.
    static const std::vector<MinerTypeEnum>& offeredTypes();

    explicit EditUnlockSettingsController(std::optional<UnlockSettings> unlockSettings = std::nullopt,
                                          bool isGlobalSettings = false);
    EditUnlockSettingsController(const EditUnlockSettingsController&) = delete;
    EditUnlockSettingsController& operator=(const EditUnlockSettingsController&) = delete;
    ~EditUnlockSettingsController();

    // Range mode, loaded with a record: one editor per entry of its map, in
    // its order. Without a record (or in application mode, after the record's
    // entries): the offered types.
    const Methods methods;
    StreamSubject<bool> overrideStream;
    StreamSubject<bool> skipUnknownStream;
    StreamSubject<bool> restoreCvitekFirmwareStream;
    const bool isGlobalSettings;

    const std::optional<UnlockSettings>& unlockSettings() const { return _unlockSettings; }
    std::shared_ptr<EditUnlockMethodController> method(MinerTypeEnum type) const;

    // Loads the record (or none): the override box and both flags (their
    // built-in defaults where the record holds none), and each entry of the
    // record's map into the editor of its type, where there is one; the
    // other editors keep their state.
    void setUnlockSettings(std::optional<UnlockSettings> unlockSettings);

    // Range mode with the override box unticked: none. Otherwise new settings:
    // the loaded map copied, each editor's type set to its method (none while
    // unticked), new types appended in editor order; both flags from their
    // boxes.
    std::optional<UnlockSettings> getUpdatedValue() const;

    void dispose();

private:
    static Methods buildMethods(const std::optional<UnlockSettings>& settings, bool isGlobalSettings);

    std::optional<UnlockSettings> _unlockSettings;
};
