#pragma once

#include <QVBoxLayout>
#include <QWidget>

#include "toolkit/util/navigator.h"
#include "toolkit/util/overlay_host.h"

namespace widget_test_support {

// Fills the window with a navigator whose first page is a blank one, and
// gives the window an overlay host; returns the navigator.
inline Navigator* fillWithNavigator(QWidget* window) {
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* navigator = new Navigator(window);
    layout->addWidget(navigator);
    OverlayHost::attach(window);
    navigator->push(new QWidget);
    return navigator;
}

}  // namespace widget_test_support
