#pragma once

#include <QWidget>

#include <memory>

#include "toolkit/screens/network_ranges/edit_network_info_controller.h"

// The range's text and description in the side panel: the "Range" field
// (digits and ". : ~ -" only, checked when it loses focus, on Enter and when
// editing completes) with the address count under it, and the
// "Description" field.
//
// Object names: "editRange" (with "editRangeError", "editRangeHelper" for
// the count line) and "editDescription".
class EditNetworkInfo : public QWidget {
    Q_OBJECT
public:
    explicit EditNetworkInfo(std::shared_ptr<EditNetworkInfoController> controller, QWidget* parent = nullptr);

private:
    std::shared_ptr<EditNetworkInfoController> _controller;
};
