/*
 * Connects NotificationService to the window. add() and remove() only create, reschedule or drop
 * one NotificationLayer held in _overlayEntry. The layer builds its own cards through a factory
 * that calls getNotificationRenderer(). The layer sits in the window's OverlayHost beneath other
 * overlays. It is dropped either when a removal leaves nothing else in the list or when a rebuild
 * reports the list empty. An F6 shortcut on the top-level window forwards to the layer's
 * toggleFocus() only while the layer is visible and topmost in its host.
 */
#include "toolkit/services/ui_notificator/ui_notificator.h"

#include <QShortcut>

#include <typeinfo>

#include "toolkit/services/ui_notificator/error_notification_renderer.h"
#include "toolkit/services/ui_notificator/notification_layer.h"
#include "toolkit/services/ui_notificator/success_notification_renderer.h"
#include "toolkit/services/ui_notificator/task_detailed_processing_notification_renderer.h"
#include "toolkit/services/ui_notificator/task_processing_notification_renderer.h"
#include "toolkit/services/ui_notificator/warning_notification_renderer.h"
#include "toolkit/util/overlay_host.h"
#include "toolkit_services/models/tasks/base/task_detailed_processing_notification.h"
#include "toolkit_services/services/notification_service/notification_service.h"

UiNotificator::UiNotificator(QWidget* window, std::function<void()> openTaskHistory)
    : _window(window), _openTaskHistory(std::move(openTaskHistory)) {
    // Without a window, no shortcut is made, and add() later returns before creating a layer.
    if (window == nullptr) return;
    // F6 moves the focus between the pages and the cards, as between a window's panes.
    auto* toCards = new QShortcut(QKeySequence(Qt::Key_F6), window->window(), nullptr, nullptr, Qt::WindowShortcut);
    toCards->setObjectName(QStringLiteral("cardsShortcut"));
    QObject::connect(toCards, &QShortcut::activated, toCards, [this] {
        // A modal layer over the pages covers the cards too.
        if (!_overlayEntry || !_overlayEntry->isVisible()) return;
        if (auto* host = OverlayHost::of(_overlayEntry); host != nullptr && !host->layers().empty()) {
            // F6 does nothing while another layer is above the cards.
            if (host->layers().back() != _overlayEntry.data()) return;
        }
        _overlayEntry->toggleFocus();
    });
    _shortcut = toCards;
}

// The QPointer is null if the window already deleted the shortcut. Otherwise the shortcut goes
// now, so its lambda, which captures this, cannot run after the notificator is gone.
UiNotificator::~UiNotificator() { delete _shortcut.data(); }

AppNotificationRenderer* UiNotificator::getNotificationRenderer(
    const std::shared_ptr<AppNotification>& notification) {
    if (!notification) return nullptr;
    const AppNotification& shown = *notification;
    // typeid of the referenced object gives its dynamic type. Only exact classes match, and a
    // subclass of any listed class returns nullptr.
    const auto& type = typeid(shown);
    AppNotificationRenderer* renderer = nullptr;
    if (type == typeid(TaskDetailedProcessingNotification)) {
        // The static_cast holds because the typeid check above matched this exact class.
        const auto& n = static_cast<const TaskDetailedProcessingNotification&>(*notification);
        renderer = new TaskDetailedProcessingNotificationRenderer(notification, n.task);
    } else if (type == typeid(TaskProcessingNotification)) {
        const auto& n = static_cast<const TaskProcessingNotification&>(*notification);
        renderer = new TaskProcessingNotificationRenderer(notification, n.task);
    } else if (type == typeid(SuccessNotification)) {
        renderer = new SuccessNotificationRenderer(notification);
    } else if (type == typeid(WarningNotification)) {
        renderer = new WarningNotificationRenderer(notification);
    } else if (type == typeid(ErrorNotification)) {
        renderer = new ErrorNotificationRenderer(notification);
    }
    // The card is built before it is returned and has no parent. Whoever receives it has to place
    // it.
    if (renderer != nullptr) renderer->build();
    return renderer;
}

void UiNotificator::add(const std::shared_ptr<AppNotification>&) {
    // The notification itself is ignored. The layer shows the service's whole list at its next
    // rebuild.
    if (!_window) return;
    if (!_overlayEntry) {
        auto* host = OverlayHost::attach(_window->window());
        // The factory gets a copy of the callback rather than this, so the cards do not reach back
        // into the notificator.
        auto open = _openTaskHistory;
        auto* layer = new NotificationLayer([open](const std::shared_ptr<AppNotification>& notification) {
            auto* card = getNotificationRenderer(notification);
            if (card != nullptr) card->onOpen = open;
            return card;
        });
        // The cards float over the pages, beneath any panel, chooser or dialog.
        host->insert(layer, OverlayHost::Stacking::beneathOthers);
        _overlayEntry = layer;
        // The guard also checks that the layer is still the current one, so a late onEmpty from a
        // dropped layer cannot drop its replacement.
        QPointer<NotificationLayer> guard(layer);
        layer->onEmpty = [this, guard] {
            if (guard && guard == _overlayEntry) dropLayer();
        };
    }
    // Several adds in one event lead to a single rebuild.
    _overlayEntry->scheduleRebuild();
}

void UiNotificator::remove(const std::shared_ptr<AppNotification>& notification) {
    if (!_overlayEntry) return;
    // Called before the service drops the notification: the list is empty
    // after this removal when nothing else is left in it.
    const auto& list = NotificationService::instance().notifications();
    // Example: with list {a} and a being removed, no other entry exists, so the layer is dropped
    // now instead of waiting for a rebuild. A list holding only duplicates of a counts as empty
    // too.
    bool othersLeft = false;
    for (const auto& n : list) {
        if (n != notification) {
            othersLeft = true;
            break;
        }
    }
    if (!othersLeft) {
        dropLayer();
        return;
    }
    _overlayEntry->scheduleRebuild();
}

void UiNotificator::dropLayer() {
    NotificationLayer* layer = _overlayEntry;
    // The member is cleared first, so the onEmpty guard of this layer no longer matches it.
    _overlayEntry = nullptr;
    if (layer == nullptr) return;
    // A layer still in a host is removed through the host. Otherwise it is deleted after the
    // current event.
    if (auto* host = OverlayHost::of(layer)) {
        host->remove(layer);
    } else {
        layer->deleteLater();
    }
}
