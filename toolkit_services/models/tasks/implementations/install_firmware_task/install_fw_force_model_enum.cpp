/*
 * Maps each forced-model value to its three texts (value name, plug-in wire text and display text)
 * through one table, and maps a wire text back to its value by linear search. The table's rows
 * must follow the enum's declared order, because lookups index the table by the enum's numeric
 * value instead of searching it.
 */
#include "toolkit_services/models/tasks/implementations/install_firmware_task/install_fw_force_model_enum.h"

namespace {

// One table row holds the value and its texts as Latin-1 literals, which are turned into a QString
// on each call.
struct ModelTexts {
    InstallFwForceModelEnum model;
    const char* name;
    const char* wire;
    const char* display;
};

// Row i must describe the enum value numbered i. Adding a value means adding its row at the same
// position and raising the size 22 here and in the header's array types.
constexpr std::array<ModelTexts, 22> kModels{{
    {InstallFwForceModelEnum::s19_88, "s19_88", "s19-88", "Antminer S19(88)"},
    {InstallFwForceModelEnum::s19_126, "s19_126", "s19-126", "Antminer s19(126)"},
    {InstallFwForceModelEnum::s19, "s19", "s19", "Antminer S19"},
    {InstallFwForceModelEnum::s19a, "s19a", "s19a", "Antminer S19a"},
    {InstallFwForceModelEnum::s19aPro, "s19aPro", "s19apro", "Antminer S19a Pro"},
    {InstallFwForceModelEnum::s19Hydro, "s19Hydro", "s19-hydro", "Antminer S19 Hydro"},
    {InstallFwForceModelEnum::s19proHydro, "s19proHydro", "s19pro-hydro", "Antminer S19 Pro Hydro"},
    {InstallFwForceModelEnum::s19proPlusHydro, "s19proPlusHydro", "s19pro-plus-hydro", "Antminer S19 Pro Plus Hydro"},
    {InstallFwForceModelEnum::s19i, "s19i", "s19i", "Antminer S19i"},
    {InstallFwForceModelEnum::s19j, "s19j", "s19j", "Antminer S19j"},
    {InstallFwForceModelEnum::s19jPlus, "s19jPlus", "s19j-plus", "Antminer S19j Plus"},
    {InstallFwForceModelEnum::s19jPro, "s19jPro", "s19jpro", "Antminer S19j Pro"},
    {InstallFwForceModelEnum::s19jProPlus, "s19jProPlus", "s19jpro-plus", "Antminer S19j Pro Plus"},
    {InstallFwForceModelEnum::s19kPro, "s19kPro", "s19kpro", "Antminer S19k Pro"},
    {InstallFwForceModelEnum::s19plus, "s19plus", "s19plus", "Antminer S19 Plus"},
    {InstallFwForceModelEnum::s19pro, "s19pro", "s19pro", "Antminer S19 Pro"},
    {InstallFwForceModelEnum::s19proA, "s19proA", "s19pro-a", "Antminer S19 Pro A"},
    {InstallFwForceModelEnum::s19xp, "s19xp", "s19xp", "Antminer S19 XP"},
    {InstallFwForceModelEnum::s19xpHydro, "s19xpHydro", "s19xp-hydro", "Antminer S19 XP Hydro"},
    {InstallFwForceModelEnum::t19, "t19", "t19", "Antminer T19"},
    {InstallFwForceModelEnum::s21, "s21", "s21", "Antminer S21"},
    {InstallFwForceModelEnum::l7, "l7", "l7", "Antminer L7"},
}};

// Indexes by the enum's underlying number. at() throws std::out_of_range for a number outside
// 0..21 instead of reading past the table.
const ModelTexts& textsOf(InstallFwForceModelEnum model) { return kModels.at(static_cast<std::size_t>(model)); }

}  // namespace

const std::array<InstallFwForceModelEnum, 22>& installFwForceModels() {
    // Built once, on the first call, from the table's model column. A function-local static is
    // initialized only once, even when the first calls come at the same time.
    static const std::array<InstallFwForceModelEnum, 22> models = [] {
        std::array<InstallFwForceModelEnum, 22> all{};
        for (std::size_t i = 0; i < kModels.size(); ++i) all[i] = kModels[i].model;
        return all;
    }();
    return models;
}

QString installFwForceModelWireText(InstallFwForceModelEnum model) {
    return QString::fromLatin1(textsOf(model).wire);
}

QString installFwForceModelDisplayText(InstallFwForceModelEnum model) {
    return QString::fromLatin1(textsOf(model).display);
}

QString installFwForceModelName(InstallFwForceModelEnum model) { return QString::fromLatin1(textsOf(model).name); }

QString installFwForceModelToString(InstallFwForceModelEnum model) {
    return QStringLiteral("InstallFwForceModelEnum.") + installFwForceModelName(model);
}

// The match is exact and case-sensitive, so "S19-88" and " s19-88" both give none. The wire texts
// all differ, so at most one row matches.
std::optional<InstallFwForceModelEnum> installFwForceModelFromWireText(const QString& text) {
    for (const auto& entry : kModels) {
        if (text == QLatin1String(entry.wire)) return entry.model;
    }
    return std::nullopt;
}
