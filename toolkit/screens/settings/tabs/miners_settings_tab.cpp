/*
 * Builds the "Miners" tab from its controller's three sub-controllers: the shared timeouts and
 * unlock editors and the refresh-cycle view. Each is handed the same shared controller that the
 * tab controller reads from, so edits here are what its getters return. Two groups result:
 * timeouts with miners detection, then unlock.
 */
#include "toolkit/screens/settings/tabs/miners_settings_tab.h"

#include <QLabel>
#include <QVBoxLayout>

#include "toolkit/screens/common/edit_network_timeouts.h"
#include "toolkit/screens/common/edit_unlock_method.h"
#include "toolkit/screens/settings/tabs/miners_service_settings_view.h"
#include "toolkit/screens/settings/tabs/settings_groups.h"
#include "toolkit/screens/settings/tabs/settings_text.h"

MinersSettingsTab::MinersSettingsTab(std::shared_ptr<MinersSettingsTabController> controller, QWidget* parent)
    : QWidget(parent), _controller(std::move(controller)) {
    setObjectName(QStringLiteral("minersTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* groups = new SettingsGroups(this);

    // The editors and labels become children of this group widget when its layout adds them.
    auto* timeouts = new QWidget;
    auto* t = new QVBoxLayout(timeouts);
    t->setContentsMargins(0, 0, 0, 0);
    t->addWidget(SettingsText::heading(QStringLiteral("Network timeouts")));
    t->addWidget(SettingsText::line(
        QStringLiteral("Network range settings will override timeouts. Network timeout unit is second.")));
    t->addWidget(SettingsText::line(
        QStringLiteral("Note that higher timeout leads to slower processing commands or miners detection.")));
    t->addWidget(
        SettingsText::line(QStringLiteral("At the same time lowering timeouts could be the reason of miner "
                                          "commands failure or missing miners during detection process.")));
    // The true matches the application mode that MinersSettingsTabController creates this editor's
    // controller in.
    t->addWidget(new EditNetworkTimeouts(_controller->timeoutsController, true));
    // An extra 16 pixels separate the timeouts editor from the detection heading.
    t->addSpacing(16);
    t->addWidget(SettingsText::heading(QStringLiteral("Miners detection")));
    t->addWidget(new MinersServiceSettingsView(_controller->minersServiceController));
    groups->addGroup(timeouts);

    auto* unlock = new QWidget;
    auto* u = new QVBoxLayout(unlock);
    u->setContentsMargins(0, 0, 0, 0);
    u->addWidget(SettingsText::heading(QStringLiteral("Miners unlock")));
    u->addWidget(
        SettingsText::line(QStringLiteral("Network range settings will override unlock method. You able to "
                                          "disable default unlock and use interface button to unlock miners "
                                          "manually")));
    u->addWidget(new EditUnlockMethod(_controller->unlockController, true));
    groups->addGroup(unlock);

    layout->addWidget(groups);
    // The stretch keeps both groups at the top when the tab is taller than its content.
    layout->addStretch(1);
}
