#include "toolkit/screens/common/invalid_timeout_settings_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "toolkit/app/app_theme.h"
#include "toolkit/util/decimal_format.h"

InvalidTimeoutSettingsDialog::InvalidTimeoutSettingsDialog(double sendFileTimeout, double taskTimeout,
                                                           const QString& range, QWidget* parent)
    : OverlayCardDialog(false, parent) {
    setObjectName(QStringLiteral("invalidTimeoutDialog"));
    auto* title = new QLabel(QStringLiteral("Invalid timeout settings"), card());
    title->setObjectName(QStringLiteral("invalidTimeoutTitle"));
    title->setFont(AppTheme::titleLarge());
    cardLayout()->addWidget(title);
    auto* text = new QLabel(content(sendFileTimeout, taskTimeout, range), card());
    text->setObjectName(QStringLiteral("invalidTimeoutText"));
    text->setFont(AppTheme::bodyMedium());
    text->setTextFormat(Qt::PlainText);
    cardLayout()->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), card());
    ok->setObjectName(QStringLiteral("invalidTimeoutOk"));
    buttons->addWidget(ok);
    cardLayout()->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { finish(1); });
}

QString InvalidTimeoutSettingsDialog::content(double sendFileTimeout, double taskTimeout, const QString& range) {
    const QString sendFile = range.isEmpty() ? QStringLiteral("  Send file timeout: ")
                                             : QStringLiteral("  Send file timeout of range ") + range +
                                                   QStringLiteral(": ");
    return QStringLiteral("Send file timeout could not be greater than task timeout:\n\nYour current settings is:\n") +
           sendFile + DecimalFormat::format(sendFileTimeout) + QStringLiteral("\n  Isolate task timeout: ") +
           DecimalFormat::format(taskTimeout);
}

QCoro::Task<void> InvalidTimeoutSettingsDialog::present(QWidget* context, double sendFileTimeout, double taskTimeout,
                                                        QString range) {
    auto* dialog = new InvalidTimeoutSettingsDialog(sendFileTimeout, taskTimeout, range);
    co_await dialog->showOver(context);
}
