/*
 * Gives the information card its blue-grey look and lets a caller add widgets below the message
 * through a ChildBuilder stored at construction and called while the base builds the content.
 */
#include "toolkit/services/ui_notificator/information_notification_renderer.h"

#include "toolkit/app/app_colors.h"

InformationNotificationRenderer::InformationNotificationRenderer(
    std::shared_ptr<AppNotification> notification, std::optional<std::chrono::milliseconds> autoCloseTimeout,
    ChildBuilder childBuilder, QWidget* parent)
    : AppNotificationRenderer(std::move(notification), AppColors::of(AppColors::blueGrey50), autoCloseTimeout,
                              parent),
      _childBuilder(std::move(childBuilder)) {}

QString InformationNotificationRenderer::iconName() const { return QStringLiteral("info_outline"); }

QColor InformationNotificationRenderer::contentColour() const { return AppColors::of(AppColors::blueGrey600); }

QWidget* InformationNotificationRenderer::buildChildContent() {
    // Without a builder or a notification nothing is built; a null result, like the base's, means
    // no content below the message.
    return _childBuilder && notification() ? _childBuilder(*notification()) : nullptr;
}
