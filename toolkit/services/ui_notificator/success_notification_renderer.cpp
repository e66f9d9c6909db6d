/*
 * Supplies the success card's look to AppNotificationRenderer: the light green background passed
 * through the base constructor, the check-circle icon name, and white for the icon and text. The
 * timeout and the parent go to the base unchanged.
 */
#include "toolkit/services/ui_notificator/success_notification_renderer.h"

#include "toolkit/app/app_colors.h"

// With no timeout given, std::nullopt reaches the base, so what happens then is decided there and
// not here.
SuccessNotificationRenderer::SuccessNotificationRenderer(
    std::shared_ptr<AppNotification> notification, std::optional<std::chrono::milliseconds> autoCloseTimeout,
    QWidget* parent)
    : AppNotificationRenderer(std::move(notification), AppColors::of(AppColors::lightGreen), autoCloseTimeout,
                              parent) {}

QString SuccessNotificationRenderer::iconName() const { return QStringLiteral("check_circle_outline"); }

QColor SuccessNotificationRenderer::contentColour() const { return Qt::white; }
