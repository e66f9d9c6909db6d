/*
 * Keeps full-window overlay layers on one window. The host is found by its object name among the
 * window's direct children. It filters the window's resize, child-added and layout-request events
 * and then refits every layer to the window's rect and raises it, so layers stay above widgets
 * added later. Raising goes through the beneathOthers layers first and the onTop layers last, each
 * group in insertion order. remove hides a layer and defers its deletion, and entries for layers
 * destroyed elsewhere are dropped at the next fit.
 */
#include "toolkit/util/overlay_host.h"

#include <QEvent>

#include <algorithm>

namespace {
constexpr const char* kHostName = "overlayHost";
}

OverlayHost::OverlayHost(QWidget* window) : QObject(window), _window(window) {
    setObjectName(QLatin1String(kHostName));
    window->installEventFilter(this);
}

OverlayHost* OverlayHost::attach(QWidget* window) {
    if (window == nullptr) return nullptr;
    // Reusing the existing host keeps one event filter per window.
    if (auto* existing = window->findChild<OverlayHost*>(QLatin1String(kHostName), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new OverlayHost(window);
}

OverlayHost* OverlayHost::of(const QWidget* widget) {
    if (widget == nullptr) return nullptr;
    return widget->window()->findChild<OverlayHost*>(QLatin1String(kHostName), Qt::FindDirectChildrenOnly);
}

void OverlayHost::insert(QWidget* layer, Stacking stacking) {
    // A layer already held is ignored, so it never appears twice in the list.
    if (layer == nullptr || _window == nullptr || contains(layer)) return;
    layer->setParent(_window);
    _layers.push_back({layer, stacking});
    layer->setGeometry(_window->rect());
    layer->show();
    fitAndRaise();
}

void OverlayHost::remove(QWidget* layer) {
    auto it = std::find_if(_layers.begin(), _layers.end(), [layer](const auto& e) { return e.layer == layer; });
    if (it == _layers.end() || layer == nullptr) return;
    _layers.erase(it);
    layer->hide();
    layer->deleteLater();
}

bool OverlayHost::contains(const QWidget* layer) const {
    return layer != nullptr &&
           std::any_of(_layers.begin(), _layers.end(), [layer](const auto& e) { return e.layer == layer; });
}

std::vector<QWidget*> OverlayHost::layers() const {
    std::vector<QWidget*> shown;
    // Layers inserted as A (onTop), B (beneathOthers), C (onTop) come out as B, A, C; raising them
    // in that order leaves C topmost.
    for (Stacking level : {Stacking::beneathOthers, Stacking::onTop}) {
        for (const auto& e : _layers) {
            // Entries whose layer has been destroyed are skipped.
            if (e.layer && e.stacking == level) shown.push_back(e.layer.data());
        }
    }
    return shown;
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _window) {
        switch (event->type()) {
            case QEvent::Resize:
            // A child added to the window stacks above the layers until they are raised again.
            case QEvent::ChildAdded:
            case QEvent::LayoutRequest:
                fitAndRaise();
                break;
            default:
                break;
        }
    }
    // The base result is returned, so the window still receives every event.
    return QObject::eventFilter(watched, event);
}

void OverlayHost::fitAndRaise() {
    if (_window == nullptr) return;
    _layers.erase(std::remove_if(_layers.begin(), _layers.end(), [](const auto& e) { return e.layer.isNull(); }),
                  _layers.end());
    for (QWidget* layer : layers()) {
        if (layer->geometry() != _window->rect()) layer->setGeometry(_window->rect());
        layer->raise();
    }
}
