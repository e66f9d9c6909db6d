#include "toolkit/ui/window_focus.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "toolkit/ui/click_guard.h"
#include "toolkit/ui/focus_chain.h"
#include "toolkit/util/backdrop.h"
#include "toolkit/util/navigator.h"
#include "toolkit/util/overlay_host.h"
#include "toolkit/util/pass_through_layer.h"

namespace {

// What a root remembers of its opening; a child of the root.
class WindowFocusNote : public QObject {
public:
    explicit WindowFocusNote(QWidget* root) : QObject(root) { setObjectName(QStringLiteral("windowFocusNote")); }
    QPointer<QWidget> opener;
    // The window it was opened from, for when the opener is gone.
    QPointer<QWidget> window;
};

WindowFocusNote* windowFocusNoteOf(const QWidget* root) {
    return root == nullptr ? nullptr
                           : root->findChild<WindowFocusNote*>(QStringLiteral("windowFocusNote"),
                                                               Qt::FindDirectChildrenOnly);
}

bool windowFocusInside(const QWidget* root, const QWidget* widget) {
    return widget != nullptr && root != nullptr && (widget == root || root->isAncestorOf(widget));
}

// The top modal layer shown in the widget's window, if any.
Backdrop* windowFocusTopLayer(const QWidget* widget) {
    OverlayHost* host = widget != nullptr ? OverlayHost::of(widget) : nullptr;
    if (host == nullptr) return nullptr;
    const std::vector<QWidget*> layers = host->layers();
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        if (auto* layer = qobject_cast<Backdrop*>(*it); layer != nullptr && layer->isVisible()) return layer;
    }
    return nullptr;
}

bool windowFocusCanTake(const QWidget* widget) {
    return widget != nullptr && widget->isVisible() && widget->isEnabled() && !widget->window()->isHidden();
}

// The control that stands for a clicked widget: the nearest that takes the focus (an item view for its viewport).
QWidget* windowFocusControlOf(QWidget* clicked) {
    for (QWidget* w = clicked; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
        if (w->focusPolicy() != Qt::NoFocus) return w->focusProxy() != nullptr ? w->focusProxy() : w;
    }
    return nullptr;
}

// Scrolls every scroll area around the control until it is in view: Qt's
// does so only when the focus moves inside it, not when Tab comes in from
// outside (round the chain from the last stop to the first).
void windowFocusIntoView(QWidget* control) {
    for (QWidget* parent = control->parentWidget(); parent != nullptr && !parent->isWindow();
         parent = parent->parentWidget()) {
        auto* scroll = qobject_cast<QScrollArea*>(parent);
        if (scroll == nullptr || scroll->widget() == nullptr || !scroll->widget()->isAncestorOf(control)) continue;
        const QRect area(control->mapTo(scroll->viewport(), QPoint()), control->size());
        if (!scroll->viewport()->rect().contains(area)) scroll->ensureWidgetVisible(control, 8, 8);
    }
}

}  // namespace

WindowFocus::WindowFocus(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("windowFocus"));
    connect(qApp, &QApplication::focusChanged, this, &WindowFocus::focusChanged);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &WindowFocus::focusWindowChanged);
}

WindowFocus* WindowFocus::instance() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr) return nullptr;
    if (auto* rules = app->findChild<WindowFocus*>(QStringLiteral("windowFocus"), Qt::FindDirectChildrenOnly)) {
        return rules;
    }
    return new WindowFocus(app);
}

void WindowFocus::install() {
    instance();
    ClickGuard::install();
}

void WindowFocus::opened(QWidget* root) {
    if (root == nullptr) return;
    install();
    QWidget* opener = ClickGuard::lastClicked();
    opener = opener != nullptr ? windowFocusControlOf(opener) : nullptr;
    if (opener == nullptr) opener = QApplication::focusWidget();
    if (windowFocusInside(root, opener)) opener = nullptr;
    WindowFocusNote* note = windowFocusNoteOf(root);
    if (note == nullptr) note = new WindowFocusNote(root);
    note->opener = opener;
    if (opener != nullptr) {
        note->window = opener->window();
    } else if (!root->isWindow()) {
        note->window = root->window();
    } else if (root->parentWidget() != nullptr) {
        note->window = root->parentWidget()->window();
    }
}

QWidget* WindowFocus::openerOf(const QWidget* root) {
    WindowFocusNote* note = windowFocusNoteOf(root);
    return note != nullptr ? note->opener.data() : nullptr;
}

void WindowFocus::closed(QWidget* root) {
    WindowFocusNote* note = windowFocusNoteOf(root);
    if (note == nullptr) return;
    QWidget* target = note->opener;
    if (!windowFocusCanTake(target) || windowFocusInside(root, target)) {
        // The opener is gone: the top page of the window it was opened from.
        Navigator* pages = note->window ? Navigator::of(note->window) : nullptr;
        QWidget* top = pages != nullptr ? pages->top() : nullptr;
        target = top != nullptr && top->focusProxy() != nullptr ? top->focusProxy() : top;
        if (!windowFocusCanTake(target)) return;
    }
    // A modal layer over the target keeps the focus (the layer opened on top of the page).
    if (Backdrop* layer = windowFocusTopLayer(target); layer != nullptr && !windowFocusInside(layer, target)) return;
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && !windowFocusInside(root, focus) && focus->window() != root) {
        // It went on: into another window, or into a layer shown meanwhile.
        if (focus->window() != target->window()) return;
        if (Backdrop* layer = windowFocusTopLayer(focus); layer != nullptr && windowFocusInside(layer, focus)) return;
    }
    QWidget* window = target->window();
    if (QApplication::activeWindow() != window) window->activateWindow();
    target->setFocus(Qt::OtherFocusReason);
    clearOfCards(target);
}

void WindowFocus::focusChanged(QWidget* old, QWidget* now) {
    if (now == nullptr) return;
    // A modal layer keeps the focus from the pages below it.
    Backdrop* layer = windowFocusTopLayer(now);
    if (layer != nullptr && !windowFocusInside(layer, now)) {
        if (windowFocusInside(layer, old) && windowFocusCanTake(old)) {
            old->setFocus(Qt::OtherFocusReason);
        } else if (QWidget* first = FocusChain::firstStop(layer)) {
            first->setFocus(Qt::OtherFocusReason);
        } else {
            layer->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    windowFocusIntoView(now);
    // After the scroll areas have moved it into view.
    QTimer::singleShot(0, now, [control = QPointer<QWidget>(now)] {
        if (control && control->hasFocus()) clearOfCards(control);
    });
}

void WindowFocus::focusWindowChanged(QWindow* window) {
    // Without a window manager a click on a window blocked by a modal dialog makes it active.
    QWidget* modal = QApplication::activeModalWidget();
    if (window == nullptr || modal == nullptr || !modal->isVisible() || modal->windowHandle() == window) return;
    const bool blocked = modal->windowModality() == Qt::ApplicationModal ||
                         (modal->parentWidget() != nullptr && modal->parentWidget()->window()->windowHandle() == window);
    if (!blocked) return;
    modal->raise();
    modal->activateWindow();
}

void WindowFocus::clearOfCards(QWidget* control) {
    if (control == nullptr || control->isWindow()) return;
    QWidget* window = control->window();
    auto* cards = window->findChild<PassThroughLayer*>(QStringLiteral("notificationLayer"), Qt::FindDirectChildrenOnly);
    if (cards == nullptr || !cards->isVisible()) return;
    const QRegion covered = cards->solidRegion().translated(cards->mapTo(window, QPoint()));
    const QRect area(control->mapTo(window, QPoint()), control->size());
    if (!covered.intersects(area)) return;
    // The nearest scroll area that can move it: down below the cards, or up above them.
    for (QWidget* parent = control->parentWidget(); parent != nullptr && parent != window;
         parent = parent->parentWidget()) {
        auto* scroll = qobject_cast<QAbstractScrollArea*>(parent);
        if (scroll == nullptr || qobject_cast<QScrollArea*>(scroll) == nullptr) continue;
        QScrollBar* bar = scroll->verticalScrollBar();
        const QRect under = covered.boundingRect() & QRect(scroll->viewport()->mapTo(window, QPoint()),
                                                            scroll->viewport()->size());
        if (under.isEmpty()) continue;
        const int down = under.bottom() + 1 + 8 - area.top();  // content moves down by lowering the value
        const int up = area.bottom() + 1 + 8 - under.top();
        if (bar->value() - down >= bar->minimum()) {
            bar->setValue(bar->value() - down);
            return;
        }
        if (bar->value() + up <= bar->maximum() &&
            area.top() - up >= scroll->viewport()->mapTo(window, QPoint()).y()) {
            bar->setValue(bar->value() + up);
            return;
        }
    }
}
