/*
 * Builds the "Not enough data" dialog for the install page: a fixed title and message with a
 * single default "OK" that accepts the dialog. `dialogNotEnoughData()` creates the dialog over a
 * parent and awaits its run until it closes.
 */
#include "toolkit/view/install_firmware/not_enough_data_dialog.h"

#include <QPushButton>

// Clicks outside the dialog are ignored; only "OK", Enter or Escape close it.
NotEnoughDataDialog::NotEnoughDataDialog(QWidget* parent) : AppDialog(titleText(), OutsideTap::ignored, parent) {
    setObjectName(QStringLiteral("notEnoughDataDialog"));
    setContentText(messageText());
    auto* ok = addButton(QStringLiteral("OK"), QStringLiteral("notEnoughDataOk"));
    // The one answer: Enter gives it wherever the focus is in the dialog.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QString NotEnoughDataDialog::titleText() { return QStringLiteral("Not enough data"); }

QString NotEnoughDataDialog::messageText() {
    return QStringLiteral(
        "Can't start install task. Please make sure:\n  1. Firmwares directory is selected\n  2. Firmware name has "
        "been set\n  3. Firmware version has been set\n  4. Number of threads is valid integer value\n  5. SSH port is "
        "valid integer value");
}

// The dialog is created on the heap with the given parent and awaited until it closes.
QCoro::Task<void> dialogNotEnoughData(QWidget* parent) {
    auto* dialog = new NotEnoughDataDialog(parent);
    co_await dialog->run();
}
