#pragma once

#include <QWidget>

#include <QPointer>

#include <memory>
#include <utility>
#include <vector>

#include "toolkit/screens/common/app_text_field.h"
#include "toolkit/screens/common/edit_network_timeouts_controller.h"

class QCheckBox;
class QVBoxLayout;

// The view of the network-timeouts editor. Range mode: the box "Override
// network timeout", and while it is ticked one row per timeout with its own
// box; a field is editable while both boxes are ticked. Application mode: the
// five fields, always editable. Each field keeps only digits and points and
// validates when it loses focus, on Enter and when editing completes.
//
// Object names: "overrideNetworkTimeout"; per field (key as in
// EditNetworkTimeoutsController::fields()): "timeout_<key>" (the line edit)
// and "timeoutEnabled_<key>" (its box, range mode).
class EditNetworkTimeouts : public QWidget {
    Q_OBJECT
public:
    EditNetworkTimeouts(std::shared_ptr<EditNetworkTimeoutsController> controller, bool isGlobalSettings,
                        QWidget* parent = nullptr);

private:
    void rebuildRows(const EditNetworkTimeoutsController::Inputs& inputs);
    void updateVisibility();

    std::shared_ptr<EditNetworkTimeoutsController> _controller;
    const bool _isGlobalSettings;
    QCheckBox* _override = nullptr;
    QWidget* _rows = nullptr;
    QVBoxLayout* _rowsLayout = nullptr;
    // The row widgets of the current inputs (rebuilt with every load).
    QWidget* _rowsContent = nullptr;
    std::vector<std::pair<QPointer<AppTextField>, std::shared_ptr<TimeoutInputController>>> _fields;
};
