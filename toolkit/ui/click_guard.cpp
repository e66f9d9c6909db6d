/*
 * Filters every event of the application through one guard, so that a widget opened by a mouse
 * press can ignore the rest of that click burst. arm registers a root widget against the last
 * press, and later presses on that root within the double-click interval are swallowed along with
 * their releases. Each swallowed press extends the burst. The guard also records whether the last
 * input was mouse or keyboard, and the first widget to receive each release, which lastClicked
 * reports.
 */
#include "toolkit/ui/click_guard.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

ClickGuard::ClickGuard(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("clickGuard"));
    // instance() passes the application here, so the filter sees events for all objects.
    parent->installEventFilter(this);
}

ClickGuard* ClickGuard::instance() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return nullptr;
    // The guard is found by name among the application's direct children, so repeated calls reuse
    // a single guard.
    if (auto* guard = app->findChild<ClickGuard*>(QStringLiteral("clickGuard"), Qt::FindDirectChildrenOnly)) {
        return guard;
    }
    return new ClickGuard(app);
}

void ClickGuard::install() { instance(); }

void ClickGuard::arm(QWidget* root) {
    ClickGuard* guard = instance();
    // Arming only takes effect right after a mouse press; after a key press, nothing is guarded.
    if (guard == nullptr || root == nullptr || !guard->_mouseLast || !guard->_pressSeen) return;
    // A burst is identified by the timestamp of the press that opened it.
    if (guard->_burstPress != guard->_lastPress) {
        // A new burst, from the click that opened it.
        guard->_armed.clear();
        guard->_burstPress = guard->_lastPress;
    }
    const bool known = std::any_of(guard->_armed.begin(), guard->_armed.end(),
                                   [root](const QPointer<QWidget>& armed) { return armed == root; });
    if (!known) guard->_armed.emplace_back(root);
}

QWidget* ClickGuard::lastClicked() {
    ClickGuard* guard = instance();
    return guard != nullptr && guard->_mouseLast ? guard->_clicked.data() : nullptr;
}

bool ClickGuard::guards(const QWidget* target) const {
    return std::any_of(_armed.begin(), _armed.end(), [target](const QPointer<QWidget>& root) {
        if (root.isNull()) return false;
        // A window root guards every widget in that window, not only its descendants.
        if (root->isWindow() && target->window() == root) return true;
        return root == target || root->isAncestorOf(target);
    });
}

bool ClickGuard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* target = qobject_cast<QWidget*>(watched);
            if (target == nullptr) break;
            const quint64 at = static_cast<QMouseEvent*>(event)->timestamp();
            const auto interval = static_cast<quint64>(std::max(0, QApplication::doubleClickInterval()));
            // Checking at >= _burstPress keeps the unsigned subtraction from wrapping. With a 400
            // ms interval and the burst at 1000, a press at 1350 is swallowed and moves the burst
            // to 1350.
            const bool inBurst = !_armed.empty() && at >= _burstPress && at - _burstPress <= interval;
            if (!inBurst) _armed.clear();
            if (inBurst && guards(target)) {
                _burstPress = at;
                _swallowing = true;
                // Filtering the press out also marks its release to be swallowed.
                return true;
            }
            _swallowing = false;
            _mouseLast = true;
            if (event->type() == QEvent::MouseButtonPress) {
                _lastPress = at;
                _pressSeen = true;
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* target = qobject_cast<QWidget*>(watched);
            if (target == nullptr) break;
            if (_swallowing) {
                _swallowing = false;
                return true;
            }
            _mouseLast = true;
            // The first widget that gets it, not the parents it may travel to.
            const quint64 at = static_cast<QMouseEvent*>(event)->timestamp();
            // A release travels up to parents as the same event with the same timestamp, so only
            // its first target is recorded.
            if (event != _releaseSeen || at != _releaseAt) _clicked = target;
            _releaseSeen = event;
            _releaseAt = at;
            break;
        }
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            if (qobject_cast<QWidget*>(watched) != nullptr) _mouseLast = false;
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}
