#pragma once

#include <QCoroTask>

#include "toolkit/view/dialog/app_dialog.h"

class QWidget;

// "No unlocked miners": nothing to configure until some miners are unlocked.
// One button "OK" that closes it; a tap beside it does not. Object names:
// "dialogNoneUnlocked", its button "noneUnlockedOk".
class NoneUnlockedDialog : public AppDialog {
    Q_OBJECT
public:
    explicit NoneUnlockedDialog(QWidget* parent);
};

// Shows the dialog and completes once it is closed.
QCoro::Task<void> dialogNoneUnlocked(QWidget* parent);
