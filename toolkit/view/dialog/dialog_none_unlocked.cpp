#include "toolkit/view/dialog/dialog_none_unlocked.h"

#include "toolkit/view/dialog/dialog_message.h"

QCoro::Task<void> dialogNoneUnlocked(QWidget* parent) {
    co_await dialogMessage(parent, QStringLiteral("dialogNoneUnlocked"), QStringLiteral("No unlocked miners"),
                           QStringLiteral("Unlock some miners first to change settings.\n"
                                          "You can use different passwords\n"
                                          "one by one to unlock all miners"),
                           QStringLiteral("OK"));
}
