/*
 * Gives the error card its look: the base renderer gets the red colour at construction and asks
 * for the icon name and the white content colour when it builds the content.
 */
#include "toolkit/services/ui_notificator/error_notification_renderer.h"

#include "toolkit/app/app_colors.h"

ErrorNotificationRenderer::ErrorNotificationRenderer(
    std::shared_ptr<AppNotification> notification, std::optional<std::chrono::milliseconds> autoCloseTimeout,
    QWidget* parent)
    : AppNotificationRenderer(std::move(notification), AppColors::of(AppColors::red), autoCloseTimeout,
                              parent) {}

QString ErrorNotificationRenderer::iconName() const { return QStringLiteral("error_outline"); }

QColor ErrorNotificationRenderer::contentColour() const { return Qt::white; }
