/*
 * Declares the success card, a subclass of AppNotificationRenderer that only overrides the icon
 * name and the content colour and otherwise takes all of its behaviour from the base.
 */
#pragma once

#include "toolkit/services/ui_notificator/app_notification_renderer.h"

// A success card: light green, white icon and text.
class SuccessNotificationRenderer : public AppNotificationRenderer {
    Q_OBJECT
public:
    // The timeout is optional and defaults to std::nullopt; UiNotificator builds these cards with
    // the notification alone.
    explicit SuccessNotificationRenderer(std::shared_ptr<AppNotification> notification,
                                  std::optional<std::chrono::milliseconds> autoCloseTimeout = std::nullopt,
                                  QWidget* parent = nullptr);

protected:
    QString iconName() const override;
    QColor contentColour() const override;
};
