#pragma once

#include <QCoroTask>

#include <memory>

#include "toolkit/screens/main/main_screen_actions.h"
#include "toolkit/view/component/app_page.h"

class IpRangesInfo;
class MinerListSettingsCubit;
class MinersCubit;
class MinersList;
class MinersTaskService;
class NetworkRangesCubit;
class QToolButton;
class QPushButton;
class UnlockCounter;

// The home page "Toolkit": a title bar with the drawer button, the lock
// counts, "Unlock" and the task indicator; the strip of selected ranges; the
// miners list; three floating buttons at the lower right ("Configure
// miners", "Re-scan network", "Network ranges"); the side drawer. It
// registers the notification presenter when it is built. It never talks to a
// device: unlock and re-scan go through its actions.
//
// Object names: "mainScreen", "drawerButton", "unlockButton",
// "configureMinersButton", "rescanButton", "networkRangesButton".
class MainScreen : public AppPage {
    Q_OBJECT
public:
    struct Holders {
        std::shared_ptr<MinersCubit> miners;
        std::shared_ptr<NetworkRangesCubit> networkRanges;
        std::shared_ptr<MinerListSettingsCubit> minerListSettings;
    };

    MainScreen(Holders holders, std::shared_ptr<MinersTaskService> tasks, MainScreenActions actions,
               QWidget* parent = nullptr);

    MinersList* minersList() const { return _minersList; }
    IpRangesInfo* ipRangesInfo() const { return _ipRangesInfo; }
    UnlockCounter* unlockCounter() const { return _unlockCounter; }

    // The button actions (also run by the buttons).
    QCoro::Task<void> unlock();
    void rescan();
    QCoro::Task<void> configureMiners();
    void openNetworkRanges();
    void openDrawer();

    // A text that is empty or only white space counts as none.
    static std::optional<QString> nonBlank(const QString& text);

private:
    void pushPage(QWidget* page);

    Holders _holders;
    std::shared_ptr<MinersTaskService> _tasks;
    MainScreenActions _actions;
    UnlockCounter* _unlockCounter;
    IpRangesInfo* _ipRangesInfo;
    MinersList* _minersList;
};
