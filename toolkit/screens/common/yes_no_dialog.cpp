#include "toolkit/screens/common/yes_no_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "toolkit/app/app_theme.h"

YesNoDialog::YesNoDialog(QString message, QWidget* parent)
    : OverlayCardDialog(true, parent), _message(std::move(message)) {
    setObjectName(QStringLiteral("yesNoDialog"));
    auto* text = new QLabel(_message, card());
    text->setObjectName(QStringLiteral("yesNoMessage"));
    text->setWordWrap(true);
    text->setFont(AppTheme::bodyMedium());
    cardLayout()->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* yes = new QPushButton(QStringLiteral("Yes"), card());
    yes->setObjectName(QStringLiteral("yesButton"));
    auto* no = new QPushButton(QStringLiteral("No"), card());
    no->setObjectName(QStringLiteral("noButton"));
    buttons->addWidget(yes);
    buttons->addWidget(no);
    cardLayout()->addLayout(buttons);
    connect(yes, &QPushButton::clicked, this, [this] { finish(1); });
    connect(no, &QPushButton::clicked, this, [this] { finish(0); });
    setInitialFocus(no);
}

QCoro::Task<std::optional<bool>> YesNoDialog::ask(QWidget* context, QString message) {
    auto* dialog = new YesNoDialog(std::move(message));
    const std::optional<int> answer = co_await dialog->showOver(context);
    if (!answer) co_return std::nullopt;
    co_return *answer != 0;
}
