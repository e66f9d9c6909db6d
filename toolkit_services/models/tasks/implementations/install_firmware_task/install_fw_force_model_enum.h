#pragma once

#include <QString>

#include <array>
#include <optional>

// The miner models to which a firmware install can be forced, in their
// declared order.
enum class InstallFwForceModelEnum {
    s19_88,
    s19_126,
    s19,
    s19a,
    s19aPro,
    s19Hydro,
    s19proHydro,
    s19proPlusHydro,
    s19i,
    s19j,
    s19jPlus,
    s19jPro,
    s19jProPlus,
    s19kPro,
    s19plus,
    s19pro,
    s19proA,
    s19xp,
    s19xpHydro,
    t19,
    s21,
    l7,
};

// Every value in declared order.
const std::array<InstallFwForceModelEnum, 22>& installFwForceModels();
// The text sent to the plug-in and offered by the command-line filter ("s19-88").
QString installFwForceModelWireText(InstallFwForceModelEnum model);
// The text the install page shows ("Antminer S19(88)").
QString installFwForceModelDisplayText(InstallFwForceModelEnum model);
// The value's name ("s19_88").
QString installFwForceModelName(InstallFwForceModelEnum model);
// "InstallFwForceModelEnum." followed by the value's name.
QString installFwForceModelToString(InstallFwForceModelEnum model);
// The value of a wire text (exact), or none.
std::optional<InstallFwForceModelEnum> installFwForceModelFromWireText(const QString& text);
