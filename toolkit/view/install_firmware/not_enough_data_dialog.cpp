#include "toolkit/view/install_firmware/not_enough_data_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "toolkit/app/app_theme.h"
#include "toolkit/util/dialog_runner.h"

NotEnoughDataDialog::NotEnoughDataDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("notEnoughDataDialog"));
    setWindowTitle(titleText());
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    auto* title = new QLabel(titleText(), this);
    title->setObjectName(QStringLiteral("notEnoughDataTitle"));
    title->setFont(AppTheme::titleLarge());
    layout->addWidget(title);
    auto* text = new QLabel(messageText(), this);
    text->setObjectName(QStringLiteral("notEnoughDataText"));
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("notEnoughDataOk"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QString NotEnoughDataDialog::titleText() { return QStringLiteral("Not enough data"); }

QString NotEnoughDataDialog::messageText() {
    return QStringLiteral(
        "Can't start install task. Please make sure:\n  1. Firmwares directory is selected\n  2. Firmware name has "
        "been set\n  3. Firmware version has been set\n  4. Number of threads is valid integer value\n  5. SSH port is "
        "valid integer value");
}

QCoro::Task<void> dialogNotEnoughData(QWidget* parent) {
    co_await DialogRunner::run(new NotEnoughDataDialog(parent));
}
