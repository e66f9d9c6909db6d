/*
 * Keeps the editing state of unlock settings for a range or for the application. That state is a
 * fixed map of per-type method editors built once at construction, plus an override box and two
 * flags held as subjects. setUnlockSettings reloads them from a record, and getUpdatedValue merges
 * the loaded map with each editor's result into a new record. The destructor and dispose close
 * every subject, at most once.
 */
#include "toolkit/screens/common/edit_unlock_settings_controller.h"

namespace {

// A flag absent from the record, or no record at all, takes the built-in default, and true when
// the default holds none either.
bool skipUnknownOf(const std::optional<UnlockSettings>& settings) {
    if (settings && settings->skipUnknown) return *settings->skipUnknown;
    return UnlockSettings::defaults().skipUnknown.value_or(true);
}

bool restoreCvitekOf(const std::optional<UnlockSettings>& settings) {
    if (settings && settings->restoreCvitekFirmware) return *settings->restoreCvitekFirmware;
    return UnlockSettings::defaults().restoreCvitekFirmware.value_or(true);
}

}  // namespace

const std::vector<MinerTypeEnum>& EditUnlockSettingsController::offeredTypes() {
    static const std::vector<MinerTypeEnum> value{MinerTypeEnum::quorrel, MinerTypeEnum::stockAntminer,
                                                  MinerTypeEnum::avalon, MinerTypeEnum::whatsMiner};
    return value;
}

// A range record whose map holds only avalon gets just an avalon editor. The same record in
// application mode gets avalon first, then quorrel, stockAntminer and whatsMiner appended, because
// the offered types are only added when missing.
EditUnlockSettingsController::Methods EditUnlockSettingsController::buildMethods(
    const std::optional<UnlockSettings>& settings, bool isGlobalSettings) {
    Methods built;
    if (settings) {
        for (const auto& [type, method] : settings->minersUnlock) {
            built.insert({type, std::make_shared<EditUnlockMethodController>(method)});
        }
    }
    if (!settings || isGlobalSettings) {
        for (MinerTypeEnum type : offeredTypes()) {
            if (built.find(type) == built.end()) built.insert({type, std::make_shared<EditUnlockMethodController>()});
        }
    }
    return built;
}

EditUnlockSettingsController::EditUnlockSettingsController(std::optional<UnlockSettings> unlockSettings,
                                                           bool isGlobalSettings)
    : methods(buildMethods(unlockSettings, isGlobalSettings)),
      overrideStream(unlockSettings.has_value()),
      skipUnknownStream(skipUnknownOf(unlockSettings)),
      restoreCvitekFirmwareStream(restoreCvitekOf(unlockSettings)),
      isGlobalSettings(isGlobalSettings),
      _unlockSettings(std::move(unlockSettings)) {}

EditUnlockSettingsController::~EditUnlockSettingsController() { dispose(); }

std::shared_ptr<EditUnlockMethodController> EditUnlockSettingsController::method(MinerTypeEnum type) const {
    const auto it = methods.find(type);
    return it == methods.end() ? nullptr : it->second;
}

void EditUnlockSettingsController::setUnlockSettings(std::optional<UnlockSettings> unlockSettings) {
    _unlockSettings = std::move(unlockSettings);
    overrideStream.add(_unlockSettings.has_value());
    skipUnknownStream.add(skipUnknownOf(_unlockSettings));
    restoreCvitekFirmwareStream.add(restoreCvitekOf(_unlockSettings));
    // Without a record, the editors keep their state. Because methods is const, a record type with
    // no editor is skipped here, and editors whose types the record lacks are left untouched.
    if (!_unlockSettings) return;
    for (const auto& [type, method] : _unlockSettings->minersUnlock) {
        if (auto editor = this->method(type)) editor->setUnlockSettings(method);
    }
}

std::optional<UnlockSettings> EditUnlockSettingsController::getUpdatedValue() const {
    if (!isGlobalSettings && !overrideStream.value()) return std::nullopt;
    UnlockSettings updated;
    // Starting from the loaded map keeps entries for types without an editor. insert_or_assign
    // then overwrites editor types in place and appends new ones, so an unticked editor stores an
    // empty method under its key instead of removing the key.
    if (_unlockSettings) updated.minersUnlock = _unlockSettings->minersUnlock;
    for (const auto& [type, editor] : methods) updated.minersUnlock.insert_or_assign(type, editor->getUpdatedValue());
    updated.skipUnknown = skipUnknownStream.value();
    updated.restoreCvitekFirmware = restoreCvitekFirmwareStream.value();
    return updated;
}

void EditUnlockSettingsController::dispose() {
    // The closed override subject marks a finished dispose, so an explicit dispose followed by the
    // destructor's call closes nothing twice.
    if (overrideStream.isClosed()) return;
    for (const auto& [type, editor] : methods) editor->dispose();
    overrideStream.close();
    skipUnknownStream.close();
    restoreCvitekFirmwareStream.close();
}
