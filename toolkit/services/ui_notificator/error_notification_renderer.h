#pragma once

#include "toolkit/services/ui_notificator/app_notification_renderer.h"

// An error card: red, white icon and text, a 2-unit spacer for a missing title.
class ErrorNotificationRenderer : public AppNotificationRenderer {
    Q_OBJECT
public:
    explicit ErrorNotificationRenderer(std::shared_ptr<AppNotification> notification,
                                  std::optional<std::chrono::milliseconds> autoCloseTimeout = std::nullopt,
                                  QWidget* parent = nullptr);

protected:
    QString iconName() const override;
    QColor contentColour() const override;
    bool spacerWithoutTitle() const override { return true; }
};
