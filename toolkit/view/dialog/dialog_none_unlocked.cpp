/*
 * Shows the fixed "No unlocked miners" notice with one OK button, and completes once it is closed.
 */
#include "toolkit/view/dialog/dialog_none_unlocked.h"

#include <QPushButton>

NoneUnlockedDialog::NoneUnlockedDialog(QWidget* parent)
    : AppDialog(QStringLiteral("No unlocked miners"), OutsideTap::ignored, parent) {
    setObjectName(QStringLiteral("dialogNoneUnlocked"));
    setContentText(QStringLiteral("Unlock some miners first to change settings.\n"
                                  "You can use different passwords\n"
                                  "one by one to unlock all miners"));
    connect(addButton(QStringLiteral("OK"), QStringLiteral("noneUnlockedOk")), &QPushButton::clicked, this,
            &QDialog::accept);
}

// The result code is ignored, since every way of closing has the same outcome.
QCoro::Task<void> dialogNoneUnlocked(QWidget* parent) {
    auto* dialog = new NoneUnlockedDialog(parent);
    co_await dialog->run();
}
