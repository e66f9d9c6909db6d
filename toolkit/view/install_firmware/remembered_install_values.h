#pragma once

#include <QString>

#include <optional>

#include "toolkit_services/models/tasks/implementations/install_firmware_task/install_fw_force_model_enum.h"

// What the install page offers again on its next opening: the inputs as
// they stood when it last closed (texts untrimmed). Kept until the program
// ends. Main thread only.
struct RememberedInstallValues {
    std::optional<QString> firmwaresDir;
    std::optional<InstallFwForceModelEnum> minerModel;
    QString name;
    QString version;
    QString threads = QStringLiteral("3");
    QString port = QStringLiteral("22");

    // The process-wide values, created at first use with the defaults above.
    static RememberedInstallValues& current();
    // Back to the defaults (tests).
    static void resetForTesting();
};
