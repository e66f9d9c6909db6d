#include "toolkit/util/pass_through_layer.h"

#include <QEvent>
#include <QTimer>

#include <algorithm>

PassThroughLayer::PassThroughLayer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    updateMask();
}

PassThroughLayer::~PassThroughLayer() {
    // The children die after this destructor: none of them may call back.
    for (const auto& w : _watched) {
        if (w) w->removeEventFilter(this);
    }
    for (const auto& solid : _solids) {
        if (solid) disconnect(solid, nullptr, this, nullptr);
    }
}

void PassThroughLayer::addSolid(QWidget* widget) {
    if (widget == nullptr) return;
    _solids.emplace_back(widget);
    // The solid and every ancestor below the layer: any of them moving moves the solid.
    for (QWidget* w = widget; w != nullptr && w != this; w = w->parentWidget()) {
        if (std::any_of(_watched.begin(), _watched.end(), [w](const auto& p) { return p == w; })) continue;
        _watched.emplace_back(w);
        w->installEventFilter(this);
    }
    connect(widget, &QObject::destroyed, this, &PassThroughLayer::scheduleUpdate);
    scheduleUpdate();
}

QRegion PassThroughLayer::solidRegion() const {
    QRegion region;
    for (const auto& solid : _solids) {
        if (!solid || !solid->isVisibleTo(this)) continue;
        QRect area(solid->mapTo(this, QPoint(0, 0)), solid->size());
        // Clip to every ancestor up to the layer (scroll areas, capped heights).
        for (QWidget* p = solid->parentWidget(); p != nullptr && p != this; p = p->parentWidget()) {
            area &= QRect(p->mapTo(this, QPoint(0, 0)), p->size());
        }
        region += area;
    }
    return region;
}

bool PassThroughLayer::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            scheduleUpdate();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void PassThroughLayer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    scheduleUpdate();
}

void PassThroughLayer::scheduleUpdate() {
    // Masks follow in the same turn of the event loop after the layout settles.
    if (_updateScheduled) return;
    _updateScheduled = true;
    QTimer::singleShot(0, this, [this] {
        _updateScheduled = false;
        updateMask();
    });
}

void PassThroughLayer::updateMask() {
    _solids.erase(std::remove_if(_solids.begin(), _solids.end(), [](const auto& s) { return s.isNull(); }),
                  _solids.end());
    _watched.erase(std::remove_if(_watched.begin(), _watched.end(), [](const auto& w) { return w.isNull(); }),
                   _watched.end());
    QRegion region = solidRegion();
    // An empty mask means "no mask" to Qt: use a single off-screen pixel instead.
    if (region.isEmpty()) region = QRegion(-1, -1, 1, 1);
    setMask(region);
}
