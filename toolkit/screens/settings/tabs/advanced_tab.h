#pragma once

#include <QWidget>

#include <memory>

#include "toolkit/screens/settings/tabs/advanced_tab_controller.h"

// The tab "Advanced": "Notes", then "Thread count", "Task timeout" and
// "Parallel task iterations", each with its three lines and its field.
// Object names: "advancedTab", "threadCount", "taskTimeout", "parallelTaskCount".
class AdvancedTab : public QWidget {
    Q_OBJECT
public:
    explicit AdvancedTab(std::shared_ptr<AdvancedTabController> controller, QWidget* parent = nullptr);

private:
    std::shared_ptr<AdvancedTabController> _controller;
};
