/*
 * Keeps a scrolling column of notification cards at the layer's right edge in step with
 * NotificationService's list. scheduleRebuild() folds requests into one rebuild() after the
 * current event. rebuild() drops the cards of removed notifications, makes cards for new ones
 * through the factory, shows the first CardPlaces::kKept and keeps the rest hidden, and puts the
 * number of hidden ones on the last shown card. Card frames, close buttons and the scroll bar are
 * passed to addSolid. toggleFocus() moves the focus into the cards, Tab goes round them, and
 * giveFocusBack() returns it through WindowFocus.
 */
#include "toolkit/services/ui_notificator/notification_layer.h"

#include <QApplication>
#include <QHideEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "toolkit/services/ui_notificator/app_notification_renderer.h"
#include "toolkit/ui/card_places.h"
#include "toolkit/ui/window_focus.h"
#include "toolkit_services/services/notification_service/notification_service.h"

namespace {
constexpr int kTop = CardPlaces::kTop;
constexpr int kColumnWidth = CardPlaces::kColumnWidth;
}  // namespace

NotificationLayer::NotificationLayer(RendererFactory factory, QWidget* parent)
    : PassThroughLayer(parent), _factory(std::move(factory)) {
    setObjectName(QStringLiteral("notificationLayer"));
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("notificationScroll"));
    _scroll->setFocusPolicy(Qt::NoFocus);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _scroll->setWidgetResizable(true);
    _scroll->setAttribute(Qt::WA_TranslucentBackground);
    _scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    _scroll->viewport()->setAutoFillBackground(false);
    _column = new QWidget;
    _column->setObjectName(QStringLiteral("notificationColumn"));
    _column->setAttribute(Qt::WA_TranslucentBackground);
    _columnLayout = new QVBoxLayout(_column);
    _columnLayout->setContentsMargins(0, 0, 0, 0);
    _columnLayout->setSpacing(0);
    // The trailing stretch keeps the cards packed at the top; cards are inserted before it by
    // index.
    _columnLayout->addStretch(1);
    _scroll->setWidget(_column);
    // setWidget() turns on the column's background fill, which makes Qt count the
    // whole column as opaque and skip repainting the pages below it.
    _column->setAutoFillBackground(false);
    addSolid(_scroll->verticalScrollBar());
    placeColumn();
}

void NotificationLayer::resizeEvent(QResizeEvent* event) {
    PassThroughLayer::resizeEvent(event);
    placeColumn();
}

void NotificationLayer::placeColumn() {
    // When the scroll bar shows, the area widens to its left by the bar's width, so the cards keep
    // kColumnWidth and the bar takes the window's edge.
    const int scrollBar = _scroll->verticalScrollBar()->isVisible() ? _scroll->verticalScrollBar()->width() : 0;
    const int places = CardPlaces::rect(size()).height();
    _scroll->setGeometry(std::max(0, width() - kColumnWidth - scrollBar), kTop, kColumnWidth + scrollBar,
                         std::max(0, std::min(places, height() - kTop)));
}

void NotificationLayer::scheduleRebuild() {
    // Any number of requests within one event pass cost a single rebuild.
    if (_rebuildScheduled) return;
    _rebuildScheduled = true;
    QTimer::singleShot(0, this, [this] {
        _rebuildScheduled = false;
        rebuild();
    });
}

void NotificationLayer::rebuild() {
    // Recorded before any card is hidden, because hiding the focused card moves the focus away and
    // the loss must still be noticed below.
    _hadCardFocus = hasCardFocus();
    const auto list = NotificationService::instance().notifications();  // a copy: cards may remove themselves
    for (auto it = _cards.begin(); it != _cards.end();) {
        if (std::find(list.begin(), list.end(), it->first) == list.end()) {
            if (it->second) {
                it->second->hide();
                // Hidden at once, deleted only after the current event.
                it->second->deleteLater();
            }
            it = _cards.erase(it);
        } else {
            ++it;
        }
    }
    // The first cards take the places; the others wait, hidden, for a place.
    int position = 0;
    int shown = 0;
    int waiting = 0;
    AppNotificationRenderer* lastShown = nullptr;
    for (const auto& notification : list) {
        auto it = _cards.find(notification);
        if (it == _cards.end()) {
            AppNotificationRenderer* card = _factory ? _factory(notification) : nullptr;
            // A null card is stored too, so the notification is not offered to the factory again
            // and is skipped from then on.
            it = _cards.emplace(notification, card).first;
            if (card != nullptr) {
                // Kept hidden until the pass below decides; the base starts its slide-in and
                // auto-close clock at its first showing.
                card->hide();
                // position counts only the real cards met so far, so the new card lands in list
                // order among those already in the layout and before the stretch.
                _columnLayout->insertWidget(position, card, 0, Qt::AlignRight);
                addSolid(card->card());
                addSolid(card->closeButton());
            }
        }
        AppNotificationRenderer* card = it->second;
        if (card == nullptr) continue;
        ++position;
        // Example: with five cards and a kKept of 2, the first two are shown and waiting ends at
        // 3.
        if (shown < CardPlaces::kKept) {
            card->show();
            ++shown;
            lastShown = card;
        } else {
            ++waiting;
        }
    }
    for (const auto& [notification, card] : _cards) {
        // Every other card is reset to 0, so a card that carried the count before stops showing
        // it.
        if (card) card->setWaitingCount(card == lastShown ? waiting : 0);
    }
    for (const auto& notification : list) {
        auto it = _cards.find(notification);
        if (it != _cards.end() && it->second) it->second->onLayerRebuilt();
    }
    // Placed again since showing cards may change whether the scroll bar shows.
    placeColumn();
    // A card that had the focus is gone: the next card takes it, or the page.
    if (_hadCardFocus && !hasCardFocus()) {
        const std::vector<AppNotificationRenderer*> shown = cards();
        if (!shown.empty()) {
            shown.front()->card()->setFocus(Qt::OtherFocusReason);
        } else {
            giveFocusBack();
        }
    }
    _hadCardFocus = false;
    if (list.empty()) {
        // The handler is copied before the call, so a handler that clears or replaces onEmpty does
        // not destroy itself while running.
        if (auto handler = onEmpty) handler();
    }
}

bool NotificationLayer::hasCardFocus() const {
    QWidget* focus = QApplication::focusWidget();
    // Any focused widget inside the layer counts, the card frame or a child such as its close
    // button.
    return focus != nullptr && isAncestorOf(focus);
}

// From a card the focus goes back to the page; otherwise it goes into the first shown card.
// Returns false only when no card is shown.
bool NotificationLayer::toggleFocus() {
    if (hasCardFocus()) {
        giveFocusBack();
        return true;
    }
    const std::vector<AppNotificationRenderer*> shown = cards();
    if (shown.empty()) return false;
    WindowFocus::opened(this);
    shown.front()->card()->setFocus(Qt::ShortcutFocusReason);
    return true;
}

void NotificationLayer::giveFocusBack() { WindowFocus::closed(this); }

void NotificationLayer::hideEvent(QHideEvent* event) {
    PassThroughLayer::hideEvent(event);
    // Only a hide by the program while the window stays visible hands the focus back.
    if (!event->spontaneous() && window()->isVisible()) giveFocusBack();
}

bool NotificationLayer::focusNextPrevChild(bool next) {
    if (!hasCardFocus()) return PassThroughLayer::focusNextPrevChild(next);
    // Tab goes round the cards shown.
    std::vector<AppNotificationRenderer*> shown = cards();
    // Also drops cards not hidden themselves but inside something hidden.
    shown.erase(std::remove_if(shown.begin(), shown.end(), [](auto* card) { return !card->isVisible(); }),
                shown.end());
    if (shown.empty()) {
        giveFocusBack();
        return true;
    }
    QWidget* focus = QApplication::focusWidget();
    const auto at = std::find_if(shown.begin(), shown.end(),
                                 [focus](AppNotificationRenderer* card) { return card->isAncestorOf(focus); });
    const int count = static_cast<int>(shown.size());
    // Example: with three cards and no card focused, Tab gives index -1 and target 0, Shift+Tab
    // index 3 and target 2; from card 0 backwards (-1 % 3 + 3) % 3 = 2 wraps to the last.
    const int index = at == shown.end() ? (next ? -1 : count) : static_cast<int>(at - shown.begin());
    const int target = ((next ? index + 1 : index - 1) % count + count) % count;
    shown[static_cast<std::size_t>(target)]->card()->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// Cards in the service's list order, leaving out notifications without a card and cards waiting
// hidden.
std::vector<AppNotificationRenderer*> NotificationLayer::cards() const {
    std::vector<AppNotificationRenderer*> shown;
    for (const auto& notification : NotificationService::instance().notifications()) {
        auto* card = cardOf(notification);
        if (card != nullptr && !card->isHidden()) shown.push_back(card);
    }
    return shown;
}

// Hidden cards only: those waiting for a place, plus any made but not yet shown by a rebuild.
int NotificationLayer::waitingCount() const {
    int waiting = 0;
    for (const auto& notification : NotificationService::instance().notifications()) {
        auto* card = cardOf(notification);
        if (card != nullptr && card->isHidden()) ++waiting;
    }
    return waiting;
}

AppNotificationRenderer* NotificationLayer::cardOf(const std::shared_ptr<AppNotification>& notification) const {
    auto it = _cards.find(notification);
    // Null both for a notification never seen and for one the factory gave no card.
    return it == _cards.end() ? nullptr : it->second.data();
}
