#include "toolkit/view/dialog/dialog_none_unlocked.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "toolkit/app/app_theme.h"
#include "toolkit/util/dialog_runner.h"

NoneUnlockedDialog::NoneUnlockedDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("noneUnlockedDialog"));
    setWindowTitle(QStringLiteral("No unlocked miners"));
    setModal(true);
    setMinimumWidth(360);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("No unlocked miners"));
    title->setObjectName(QStringLiteral("noneUnlockedTitle"));
    title->setFont(AppTheme::titleMedium());
    layout->addWidget(title);
    auto* content = new QLabel(QStringLiteral(
        "Unlock some miners first to change settings.\nYou can use different passwords\none by one to unlock all "
        "miners"));
    content->setObjectName(QStringLiteral("noneUnlockedContent"));
    layout->addWidget(content);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("noneUnlockedOk"));
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QCoro::Task<void> dialogNoneUnlocked(QWidget* parent) { co_await DialogRunner::run(new NoneUnlockedDialog(parent)); }
