#include "toolkit/util/overlay_host.h"

#include <QEvent>

#include <algorithm>

namespace {
constexpr const char* kHostName = "overlayHost";
}

OverlayHost::OverlayHost(QWidget* window)
    : QObject(window), _window(window), _windowMargins(window->contentsMargins()) {
    setObjectName(QLatin1String(kHostName));
    window->installEventFilter(this);
}

OverlayHost* OverlayHost::attach(QWidget* window) {
    if (window == nullptr) return nullptr;
    if (auto* existing = window->findChild<OverlayHost*>(QLatin1String(kHostName), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new OverlayHost(window);
}

OverlayHost* OverlayHost::of(const QWidget* widget) {
    if (widget == nullptr) return nullptr;
    return widget->window()->findChild<OverlayHost*>(QLatin1String(kHostName), Qt::FindDirectChildrenOnly);
}

void OverlayHost::insert(QWidget* layer, int rightColumn) {
    if (layer == nullptr || _window == nullptr || contains(layer)) return;
    layer->setParent(_window);
    _layers.push_back({layer, std::max(0, rightColumn)});
    layer->setGeometry(rightColumn > 0 ? _window->rect() : pageArea());
    layer->show();
    fitAndRaise();
}

void OverlayHost::remove(QWidget* layer) {
    auto it = std::find_if(_layers.begin(), _layers.end(), [layer](const auto& e) { return e.layer == layer; });
    if (it == _layers.end() || layer == nullptr) return;
    _layers.erase(it);
    layer->hide();
    layer->deleteLater();
    fitAndRaise();  // a column it kept goes back to the pages
}

bool OverlayHost::contains(const QWidget* layer) const {
    return layer != nullptr &&
           std::any_of(_layers.begin(), _layers.end(), [layer](const auto& e) { return e.layer == layer; });
}

std::vector<QWidget*> OverlayHost::layers() const {
    std::vector<QWidget*> shown;
    for (const auto& e : _layers) {
        if (e.layer) shown.push_back(e.layer.data());
    }
    return shown;
}

int OverlayHost::reservedColumn() const {
    int column = 0;
    for (const auto& e : _layers) {
        if (e.layer) column = std::max(column, e.rightColumn);
    }
    return column;
}

QRect OverlayHost::pageArea() const {
    if (_window == nullptr) return {};
    return _window->rect().adjusted(0, 0, -reservedColumn(), 0);
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _window) {
        switch (event->type()) {
            case QEvent::Resize:
            case QEvent::ChildAdded:
            case QEvent::LayoutRequest:
                fitAndRaise();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void OverlayHost::fitAndRaise() {
    if (_window == nullptr) return;
    _layers.erase(std::remove_if(_layers.begin(), _layers.end(), [](const auto& e) { return e.layer.isNull(); }),
                  _layers.end());
    // The pages are laid out in the window's contents rectangle, left of the column.
    const QMargins margins = _windowMargins + QMargins(0, 0, reservedColumn(), 0);
    if (_window->contentsMargins() != margins) _window->setContentsMargins(margins);
    const QRect pages = pageArea();
    for (const auto& e : _layers) {
        const QRect area = e.rightColumn > 0 ? _window->rect() : pages;
        if (e.layer->geometry() != area) e.layer->setGeometry(area);
        e.layer->raise();
    }
}
