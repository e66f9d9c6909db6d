#pragma once

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>

#include "toolkit/bloc/network_ranges_cubit.h"
#include "toolkit/screens/common/edit_network_timeouts_controller.h"
#include "toolkit/screens/common/edit_unlock_settings_controller.h"
#include "toolkit/screens/network_ranges/edit_network_info_controller.h"
#include "toolkit/util/backdrop.h"

class QFrame;
class QPropertyAnimation;

// The side panel that edits one range, sliding in from the right over a
// backdrop (modal: nothing else of the window takes clicks or the focus while
// it is open; a click beside it or Escape closes it as "Cancel" does).
// A panel is built for one range and closed after use, so nothing typed for
// one range reaches another. Content: "Edit " and the range text, "Network
// info" with the text and description, the unlock and timeouts editors in
// range mode; "Cancel", "Apply" and "Delete range" at the bottom.
//
// Apply checks the text (and that no other range has it) and that the
// range's own send-file timeout is not above the application's task
// timeout, then puts a new range in place of the edited one through the
// holder (on the holder's latest list, at the same position).
//
// Object names: "editNetworkRange" (the layer), "editNetworkRangePanel",
// "editNetworkRangeTitle", "editRangeCancel", "editRangeApply",
// "editRangeDelete"; the editors' own names inside.
class EditNetworkRange : public Backdrop {
    Q_OBJECT
public:
    using OnApplied = std::function<void(const NetworkRangePtr& old, const NetworkRangePtr& edited)>;

    EditNetworkRange(std::shared_ptr<NetworkRangesCubit> cubit, NetworkRangePtr range, OnApplied onApplied = {},
                     QWidget* parent = nullptr);
    ~EditNetworkRange() override;

    const NetworkRangePtr& range() const { return _range; }
    EditNetworkInfoController& networkInfoController() const { return *_networkInfoController; }
    EditUnlockSettingsController& unlockController() const { return *_editUnlockController; }
    EditNetworkTimeoutsController& timeoutsController() const { return *_editTimeoutsController; }

    // Shows the panel over the window of `context`.
    void open(QWidget* context);
    // Takes the panel away (deleted later); emits closed() once.
    void closePanel();

    // "Another range already has this text".
    static QString duplicateTextMessage();

signals:
    void closed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> onApply();
    QCoro::Task<void> onDelete();
    QRect panelGeometry() const;

    std::shared_ptr<NetworkRangesCubit> _cubit;
    NetworkRangePtr _range;
    OnApplied _onApplied;
    std::shared_ptr<EditNetworkInfoController> _networkInfoController;
    std::shared_ptr<EditUnlockSettingsController> _editUnlockController;
    std::shared_ptr<EditNetworkTimeoutsController> _editTimeoutsController;
    QFrame* _panel = nullptr;
    QPointer<QPropertyAnimation> _slide;
    bool _closed = false;
    bool _busy = false;
};
