#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "toolkit/screens/common/edit_unlock_settings_controller.h"

class QCheckBox;

// The view of the unlock-settings editor. Range mode: the box "Override
// unlock method" (nothing else while it is unticked); application mode: the
// box "Restart CV firmware on discover". Both: "Skip unknown miners", then per
// miner type its name, an "Enabled" box and, while ticked, the kind
// ("Password", "Login and password", "Api key"), the login field (login and
// password only) and the masked password or API-key field (for a key,
// typing stops at 64 characters, with a counter; a longer stored text is
// shown and kept whole).
//
// Object names: "overrideUnlockMethod", "restoreCvitekFirmware",
// "skipUnknownMiners"; per type (its JSON name, "stockAntminer"):
// "unlockEnabled_<type>", "unlockType_<type>", "unlockLogin_<type>",
// "unlockPassword_<type>".
class EditUnlockMethod : public QWidget {
    Q_OBJECT
public:
    EditUnlockMethod(std::shared_ptr<EditUnlockSettingsController> controller, bool isGlobalSettings,
                     QWidget* parent = nullptr);

    // The label, hint and limits of the password field for a kind.
    static QString passwordLabel(UnlockTypeEnum type);
    static QString hint(UnlockTypeEnum type);
    static QString kindLabel(UnlockTypeEnum type);

private:
    QWidget* buildMethodGroup(MinerTypeEnum type, const std::shared_ptr<EditUnlockMethodController>& method);
    void updateVisibility();

    std::shared_ptr<EditUnlockSettingsController> _controller;
    const bool _isGlobalSettings;
    QWidget* _content = nullptr;
};
