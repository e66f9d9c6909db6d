/*
 * Declares the information card, whose only addition to the base renderer is an optional
 * ChildBuilder that gets the card's notification and returns extra content.
 */
#pragma once

#include <functional>

#include "toolkit/services/ui_notificator/app_notification_renderer.h"

// An information card (blue-grey 50, blue-grey 600 icon and text) with
// optional extra content below the message.
class InformationNotificationRenderer : public AppNotificationRenderer {
    Q_OBJECT
public:
    using ChildBuilder = std::function<QWidget*(const AppNotification&)>;

    // With the default empty childBuilder the card shows only its icon, title and message.
    InformationNotificationRenderer(std::shared_ptr<AppNotification> notification,
                                    std::optional<std::chrono::milliseconds> autoCloseTimeout = std::nullopt,
                                    ChildBuilder childBuilder = {}, QWidget* parent = nullptr);

protected:
    QString iconName() const override;
    QColor contentColour() const override;
    QWidget* buildChildContent() override;

private:
    ChildBuilder _childBuilder;
};
