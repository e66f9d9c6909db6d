#pragma once

#include <QWidget>

#include <memory>

#include "toolkit/screens/settings/tabs/miners_settings_tab_controller.h"

// The tab "Miners": "Network timeouts" with its notes, the timeouts editor
// and "Miners detection"; then "Miners unlock" with its note and the unlock
// editor, both in application mode. Object name: "minersTab".
class MinersSettingsTab : public QWidget {
    Q_OBJECT
public:
    explicit MinersSettingsTab(std::shared_ptr<MinersSettingsTabController> controller, QWidget* parent = nullptr);

private:
    std::shared_ptr<MinersSettingsTabController> _controller;
};
