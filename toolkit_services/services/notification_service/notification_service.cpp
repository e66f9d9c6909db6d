/*
 * Keeps the single notification list and forwards additions and removals to the registered
 * presenter. While an announced presenter is not yet up, notifications wait in a hold list. They
 * are replayed from the event loop once it registers.
 */
#include "toolkit_services/services/notification_service/notification_service.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

NotificationService& NotificationService::instance() {
    static NotificationService service;
    return service;
}

void NotificationService::initialize(std::shared_ptr<Notificator> notificator) {
    auto& service = instance();
    // A null presenter is ignored, so a later real one can still register.
    if (service._notificator || !notificator) return;
    service._notificator = std::move(notificator);
    // The presenter registers while its window is being built: the held
    // notifications wait until the window is up.
    if (!service._held.empty()) QTimer::singleShot(0, QCoreApplication::instance(), [] { instance().addHeld(); });
}

void NotificationService::resetForTesting() {
    auto& service = instance();
    service._notificator.reset();
    service._notifications.clear();
    service._holding = false;
    service._held.clear();
}

void NotificationService::addHeld() {
    // Moved out and cleared first: while _held is non-empty, add() parks every notification again,
    // so the replay must find it empty to reach the presenter.
    auto held = std::move(_held);
    _held.clear();
    for (auto& notification : held) add(std::move(notification));
}

void NotificationService::add(std::shared_ptr<AppNotification> notification) {
    if (!notification) return;
    // Anything added while notifications are held queues behind them, keeping the order of the
    // replay.
    if (!_held.empty() || (!_notificator && _holding)) {
        _held.push_back(std::move(notification));
        return;
    }
    // With no presenter and no announcement, the notification is dropped.
    if (!_notificator) return;
    // The local copy keeps the presenter alive through its own add() call.
    auto presenter = _notificator;
    presenter->add(notification);
    _notifications.push_back(std::move(notification));
}

void NotificationService::remove(const std::shared_ptr<AppNotification>& notification) {
    if (!notification) return;
    // A held notification is simply taken back, since the presenter never saw it.
    if (const auto held = std::find(_held.begin(), _held.end(), notification); held != _held.end()) {
        _held.erase(held);
        return;
    }
    if (!_notificator) return;
    auto presenter = _notificator;
    const auto keep = notification;  // the caller's reference may live in the list
    presenter->remove(keep);
    auto it = std::find(_notifications.begin(), _notifications.end(), keep);
    if (it != _notifications.end()) _notifications.erase(it);
}
