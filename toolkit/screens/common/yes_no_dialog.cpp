/*
 * Asks a yes-or-no question as an AppDialog and maps its result code to an optional bool: Accepted
 * gives true, kNo gives false, and anything else gives no answer.
 */
#include "toolkit/screens/common/yes_no_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

YesNoDialog::YesNoDialog(QString message, QWidget* parent)
    : AppDialog(QString(), OutsideTap::closes, parent), _message(std::move(message)) {
    setObjectName(QStringLiteral("yesNoDialog"));
    setContentText(_message);
    contentLabel()->setObjectName(QStringLiteral("yesNoMessage"));
    contentLabel()->setWordWrap(true);
    QPushButton* yes = addButton(QStringLiteral("Yes"), QStringLiteral("yesButton"));
    QPushButton* no = addButton(QStringLiteral("No"), QStringLiteral("noButton"));
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    // done(kNo) gives "No" a code apart from QDialog::Rejected, which ask reads as no answer.
    connect(no, &QPushButton::clicked, this, [this] { done(kNo); });
    setDefaultButton(no);
    no->setFocus();
}

QCoro::Task<std::optional<bool>> YesNoDialog::ask(QWidget* context, QString message) {
    // A null context asks nothing and gives no answer.
    if (context == nullptr) co_return std::nullopt;
    auto* dialog = new YesNoDialog(std::move(message), context);
    // Any code other than Accepted or kNo, or no code at all, ends in nullopt below.
    const std::optional<int> code = co_await dialog->run();
    if (code == QDialog::Accepted) co_return true;
    if (code == kNo) co_return false;
    co_return std::nullopt;
}
