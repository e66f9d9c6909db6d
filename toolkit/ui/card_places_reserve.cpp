#include "toolkit/ui/card_places_reserve.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

#include "toolkit/ui/card_places.h"
#include "toolkit/ui/card_places_room.h"

namespace {

// Between the places and controls that start below them.
constexpr int kBelowPlaces = 8;

bool reserveMeetsBand(const QRect& area, const QRect& places) {
    return area.bottom() >= places.top() && area.top() <= places.bottom();
}

// How far the area reaches into the places from the left; 0 when it does not meet them.
int reserveReach(const QRect& area, const QRect& places) {
    if (!area.intersects(places)) return 0;
    return std::max(0, area.right() - places.left() + 1);
}

}  // namespace

CardPlacesReserve::CardPlacesReserve(QWidget* body) : QObject(body), _body(body) {
    watch(body);
    schedule();
}

CardPlacesReserve::~CardPlacesReserve() {
    for (const auto& widget : _watched) {
        if (widget) widget->removeEventFilter(this);
    }
}

bool CardPlacesReserve::isControl(const QWidget* widget) {
    if (widget == nullptr || qobject_cast<const QScrollBar*>(widget) != nullptr) return false;
    if (qobject_cast<const QAbstractItemView*>(widget) != nullptr) return false;
    if (auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
    if (auto* text = qobject_cast<const QPlainTextEdit*>(widget)) return !text->isReadOnly();
    if (widget->testAttribute(Qt::WA_SetCursor) && widget->cursor().shape() == Qt::PointingHandCursor) return true;
    return qobject_cast<const QAbstractButton*>(widget) != nullptr || qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSlider*>(widget) != nullptr || qobject_cast<const QTabBar*>(widget) != nullptr;
}

void CardPlacesReserve::schedule() {
    if (_scheduled) return;
    _scheduled = true;
    QTimer::singleShot(0, this, &CardPlacesReserve::apply);
}

QRect CardPlacesReserve::inWindow(const QWidget* parent, const QRect& rect, QPoint shift) const {
    return QRect(parent->mapTo(parent->window(), rect.topLeft()) + shift, rect.size());
}

void CardPlacesReserve::watch(QWidget* widget) {
    if (std::any_of(_watched.begin(), _watched.end(), [widget](const auto& w) { return w == widget; })) return;
    _watched.erase(std::remove_if(_watched.begin(), _watched.end(), [](const auto& w) { return w.isNull(); }),
                   _watched.end());
    _watched.emplace_back(widget);
    widget->installEventFilter(this);
}

bool CardPlacesReserve::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::LayoutRequest:
            schedule();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void CardPlacesReserve::apply() {
    _scheduled = false;
    QWidget* body = _body;
    if (body == nullptr || !body->isVisible()) return;
    QWidget* window = body->window();
    watch(window);
    _places = CardPlaces::rect(window->size());
    Needs needs;
    if (QLayout* tooWide = walkWidget(body, QPoint(), window->rect(), needs)) startBelow(tooWide, QPoint(), needs);
    // Its LayoutRequest brings the rule back.
    if (!needs.settled) return;

    // Layouts: narrowed or pushed down by what they need now, the others back to their own margins.
    forget(_keptMargins);
    for (const auto& [layout, need] : needs.layouts) keep(_keptMargins, layout, layout->contentsMargins());
    for (auto& kept : _keptMargins) {
        const QMargins base = kept.base(kept.owner->contentsMargins());
        auto it = needs.layouts.find(kept.owner.data());
        const LayoutNeed need = it == needs.layouts.end() ? LayoutNeed{} : it->second;
        kept.applied = QMargins(base.left(), base.top() + need.top, base.right() + need.right, base.bottom());
        kept.own = base;
        if (kept.applied != kept.owner->contentsMargins()) kept.owner->setContentsMargins(kept.applied);
    }

    // Rows of a column that end where the places begin.
    forget(_keptWidths);
    for (const auto& [widget, allowed] : needs.widths) keep(_keptWidths, widget, widget->maximumWidth());
    for (auto& kept : _keptWidths) {
        const int base = kept.base(kept.owner->maximumWidth());
        auto it = needs.widths.find(kept.owner.data());
        kept.applied = it == needs.widths.end() ? base : std::min(base, it->second);
        kept.own = base;
        if (kept.owner->maximumWidth() != kept.applied) kept.owner->setMaximumWidth(kept.applied);
    }

    _narrowedRows.clear();
    for (QLayout* row : needs.rows) _narrowedRows.emplace_back(row);

    // Item views that draw controls in their rows.
    for (const auto& view : _roomed) {
        if (view && needs.rooms.count(view.data()) == 0) dynamic_cast<CardPlacesRoom*>(view.data())->setCardPlacesRoom(0);
    }
    _roomed.clear();
    for (const auto& [view, room] : needs.rooms) {
        dynamic_cast<CardPlacesRoom*>(view)->setCardPlacesRoom(room);
        _roomed.emplace_back(view);
    }

    // Tab bars.
    for (const auto& tabs : _tabbed) {
        if (tabs && needs.tabs.count(tabs.data()) == 0) setTabsRoom(tabs, 0);
    }
    _tabbed.clear();
    for (const auto& [tabs, room] : needs.tabs) {
        setTabsRoom(tabs, room);
        _tabbed.emplace_back(tabs);
    }
}

QLayout* CardPlacesReserve::walkWidget(QWidget* widget, QPoint shift, const QRect& clip, Needs& needs) {
    if (widget == nullptr || !widget->isVisible() || (widget->isWindow() && widget != _body->window())) return nullptr;
    watch(widget);
    if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
        if (dynamic_cast<CardPlacesRoom*>(view) != nullptr) {
            const QWidget* viewport = view->viewport();
            needs.rooms[view] = reserveReach(inWindow(viewport, viewport->rect(), shift) & clip, _places);
        }
        return nullptr;
    }
    if (auto* scroll = qobject_cast<QScrollArea*>(widget)) {
        // The content as it stands scrolled to the top, seen through the viewport.
        const QRect seen = clip & inWindow(scroll->viewport(), scroll->viewport()->rect(), shift);
        if (QWidget* content = scroll->widget()) {
            if (QLayout* tooWide = walkWidget(content, shift - content->pos(), seen, needs)) {
                startBelow(tooWide, shift - content->pos(), needs);
            }
        }
        return nullptr;
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        QTabBar* bar = tabs->tabBar();
        const QRect barArea = inWindow(bar, bar->rect(), shift);
        if (bar->isVisible() && reserveMeetsBand(barArea, _places)) {
            // The tabs end where the places begin, whatever room they take now.
            needs.tabs[tabs] = reserveReach(
                inWindow(tabs, QRect(0, bar->y(), tabs->width(), bar->height()), shift) & clip, _places);
        }
        if (QWidget* page = tabs->currentWidget()) {
            if (QLayout* tooWide = walkWidget(page, shift, clip, needs)) startBelow(tooWide, shift, needs);
        }
        return nullptr;
    }
    if (QLayout* layout = widget->layout()) return walkLayout(layout, shift, clip, needs);
    return nullptr;
}

QRect CardPlacesReserve::layoutArea(const QLayout* layout, QPoint shift) const {
    const QWidget* parent = layout->parentWidget();
    const bool topLevel = parent->layout() == layout;
    return inWindow(parent, topLevel ? parent->rect() : layout->geometry(), shift);
}

QLayout* CardPlacesReserve::walkLayout(QLayout* layout, QPoint shift, const QRect& clip, Needs& needs) {
    QWidget* parent = layout->parentWidget();
    if (parent == nullptr) return nullptr;
    // A layout that waits to be laid out again has no geometry: the rule waits for it too.
    const bool topLevel = parent->layout() == layout;
    if (!topLevel && layout->geometry() == QRect()) {
        needs.settled = false;
        return nullptr;
    }
    // Only what can be seen counts: a content wider than its viewport does not push its margin further.
    const QRect area = layoutArea(layout, shift) & clip;
    if (!area.intersects(_places)) return nullptr;
    // Where its items stand without what this rule adds.
    const int pushed = layout->contentsMargins().top() - baseMargins(layout).top();
    bool holdsControl = false;
    for (int i = 0; i < layout->count() && !holdsControl; ++i) {
        QWidget* item = layout->itemAt(i)->widget();
        if (item == nullptr || item->isHidden() || !isControl(item)) continue;
        holdsControl =
            reserveMeetsBand(inWindow(item->parentWidget(), item->geometry(), shift).translated(0, -pushed), _places);
    }
    if (holdsControl) {
        if (narrowRows(layout, shift, clip, pushed, needs) || narrowWhole(layout, area, needs)) return nullptr;
        return layout;
    }
    // Its items are seen where they stand without its own push.
    const QPoint unpushed = shift - QPoint(0, pushed);
    // Only containers: the rule goes on into them. One that cannot give
    // way where it stands starts below the places in a column; in a row,
    // the whole row ends where the places begin, or gives way in turn. A row
    // that did stays narrow while it holds a control beside the places
    // (narrowed, its items no longer reach them).
    const bool row = !isColumn(layout);
    auto kept = std::find(_narrowedRows.begin(), _narrowedRows.end(), layout);
    if (row && kept != _narrowedRows.end()) {
        if (holdsControlBeside(layout, shift, pushed) && narrowWhole(layout, area, needs)) {
            needs.rows.push_back(layout);
            for (int i = 0; i < layout->count(); ++i) {
                QLayoutItem* item = layout->itemAt(i);
                if (QLayout* inner = item->layout()) {
                    walkLayout(inner, unpushed, clip, needs);
                } else if (QWidget* child = item->widget()) {
                    walkWidget(child, unpushed, clip, needs);
                }
            }
            return nullptr;
        }
    }
    std::vector<QLayout*> tooWide;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        QLayout* found = nullptr;
        if (QLayout* inner = item->layout()) {
            found = walkLayout(inner, unpushed, clip, needs);
        } else if (QWidget* child = item->widget()) {
            found = walkWidget(child, unpushed, clip, needs);
        }
        if (found != nullptr) tooWide.push_back(found);
    }
    if (tooWide.empty()) return nullptr;
    if (!row) {
        for (QLayout* inner : tooWide) startBelow(inner, unpushed, needs);
        return nullptr;
    }
    if (!narrowWhole(layout, area, needs)) return layout;
    needs.rows.push_back(layout);
    return nullptr;
}

bool CardPlacesReserve::holdsControlBeside(const QLayout* layout, QPoint shift, int pushed) const {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (const QLayout* inner = item->layout()) {
            if (holdsControlBeside(inner, shift, pushed)) return true;
            continue;
        }
        QWidget* widget = item->widget();
        if (widget == nullptr || widget->isHidden()) continue;
        QList<QWidget*> controls = widget->findChildren<QWidget*>();
        controls.prepend(widget);
        for (const QWidget* control : controls) {
            if (!control->isVisible() || !isControl(control)) continue;
            const QRect rect = inWindow(control->parentWidget(), control->geometry(), shift).translated(0, -pushed);
            if (reserveMeetsBand(rect, _places)) return true;
        }
    }
    return false;
}

bool CardPlacesReserve::isColumn(const QLayout* layout) {
    const auto* box = qobject_cast<const QBoxLayout*>(layout);
    return box != nullptr &&
           (box->direction() == QBoxLayout::TopToBottom || box->direction() == QBoxLayout::BottomToTop);
}

bool CardPlacesReserve::narrowWhole(QLayout* layout, const QRect& area, Needs& needs) {
    const QMargins base = baseMargins(layout);
    const QMargins now = layout->contentsMargins();
    // Its items end where the places begin (the margin it has counts towards it), where they can be that narrow.
    const int narrowing = reserveReach(area, _places) - base.right();
    if (narrowing <= 0) return true;
    const int narrowest = layout->minimumSize().width() - (now.right() - base.right()) - (now.left() - base.left());
    if (narrowest + narrowing > area.width()) return false;
    needs.layouts[layout].right = narrowing;
    return true;
}

void CardPlacesReserve::startBelow(QLayout* layout, QPoint shift, Needs& needs) {
    // As text flows below a float that leaves it too little room.
    const int top = _places.bottom() + 1 + kBelowPlaces - (layoutArea(layout, shift).top() + baseMargins(layout).top());
    if (top > 0) needs.layouts[layout].top = top;
}

bool CardPlacesReserve::narrowRows(QLayout* layout, QPoint shift, const QRect& clip, int pushed, Needs& needs) {
    if (!isColumn(layout)) return false;
    QWidget* parent = layout->parentWidget();
    const bool topLevel = parent->layout() == layout;
    // The cells of its rows, as wide as the layout within its own margins.
    const QRect cells =
        inWindow(parent, (topLevel ? parent->rect() : layout->geometry()).marginsRemoved(baseMargins(layout)), shift);
    std::vector<std::pair<QWidget*, int>> narrowed;
    std::vector<QLayoutItem*> passed;
    bool someRowFree = false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->isEmpty()) continue;
        QWidget* widget = item->widget();
        if (widget == nullptr || !isControl(widget)) {
            if (item->layout() != nullptr || widget != nullptr) passed.push_back(item);
            someRowFree = true;
            continue;
        }
        const QRect rect = inWindow(widget->parentWidget(), widget->geometry(), shift).translated(0, -pushed);
        if (!reserveMeetsBand(rect, _places) || cells.right() < _places.left()) {
            someRowFree = true;
            continue;
        }
        // A row placed by its own alignment is not where its cell begins.
        if (item->alignment() & Qt::AlignHorizontal_Mask) return false;
        const int allowed = _places.left() - cells.left();
        const int least = widget->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored
                              ? widget->minimumWidth()
                              : std::max(widget->minimumWidth(), widget->minimumSizeHint().width());
        if (allowed < least) return false;
        narrowed.emplace_back(widget, allowed);
    }
    // Were every row narrowed, the layout would be as narrow as they are: the layout narrows instead.
    if (!someRowFree) return false;
    for (const auto& [widget, allowed] : narrowed) needs.widths[widget] = allowed;
    const QPoint unpushed = shift - QPoint(0, pushed);
    for (QLayoutItem* item : passed) {
        QLayout* tooWide = item->layout() != nullptr ? walkLayout(item->layout(), unpushed, clip, needs)
                                                     : walkWidget(item->widget(), unpushed, clip, needs);
        if (tooWide != nullptr) startBelow(tooWide, unpushed, needs);
    }
    return true;
}

QMargins CardPlacesReserve::baseMargins(const QLayout* layout) const {
    for (const auto& kept : _keptMargins) {
        if (kept.owner == layout) return kept.base(layout->contentsMargins());
    }
    return layout->contentsMargins();
}

void CardPlacesReserve::setTabsRoom(QTabWidget* tabs, int room) {
    // The tab widget lays its bar out within the bar's largest width.
    QTabBar* bar = tabs->tabBar();
    const int widest = room > 0 ? std::max(0, tabs->width() - room) : QWIDGETSIZE_MAX;
    if (bar->maximumWidth() != widest) bar->setMaximumWidth(widest);
}
