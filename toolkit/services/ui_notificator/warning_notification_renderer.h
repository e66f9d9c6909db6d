/*
 * Declares the warning card, a subclass of AppNotificationRenderer that only overrides the icon
 * name and the content colour. The rest of the card's behaviour comes from the base class.
 */
#pragma once

#include "toolkit/services/ui_notificator/app_notification_renderer.h"

// A warning card: amber accent A200, black icon and text.
class WarningNotificationRenderer : public AppNotificationRenderer {
    Q_OBJECT
public:
    // The timeout defaults to std::nullopt; UiNotificator builds these cards with the notification
    // alone.
    explicit WarningNotificationRenderer(std::shared_ptr<AppNotification> notification,
                                  std::optional<std::chrono::milliseconds> autoCloseTimeout = std::nullopt,
                                  QWidget* parent = nullptr);

protected:
    QString iconName() const override;
    QColor contentColour() const override;
};
