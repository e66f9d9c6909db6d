#include "toolkit/ui/focus_chain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <tuple>

namespace {

// One widget met on the walk through a root, in walking order.
struct FocusChainVisit {
    QWidget* widget;
    bool stop;
};

bool chainIsPlainScrollArea(const QWidget* widget) { return widget->metaObject() == &QScrollArea::staticMetaObject; }

// An unticked choice of a group of exclusive choices that has a ticked one:
// the group is one stop, its ticked choice (the arrows move between them).
bool chainIsOtherChoice(const QWidget* widget) {
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    if (button == nullptr || !button->isCheckable() || button->isChecked()) return false;
    if (const QButtonGroup* group = button->group()) return group->exclusive() && group->checkedButton() != nullptr;
    if (!button->autoExclusive() || button->parentWidget() == nullptr) return false;
    const auto siblings = button->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    return std::any_of(siblings.begin(), siblings.end(), [](const QAbstractButton* other) {
        return other->autoExclusive() && other->isCheckable() && other->isChecked();
    });
}

bool chainInExclusiveGroup(const QAbstractButton* button) {
    if (const QButtonGroup* group = button->group()) return group->exclusive();
    return button->autoExclusive();
}

bool chainTakesTabFocus(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->focusProxy() == nullptr &&
           widget->isEnabled() && !chainIsPlainScrollArea(widget) && !chainIsOtherChoice(widget);
}

// Controls that handle the keys inside themselves: nothing in them is a stop of its own.
bool chainIsSingleStop(const QWidget* widget) {
    return qobject_cast<const QAbstractItemView*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QTextEdit*>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(widget) != nullptr || qobject_cast<const QTabBar*>(widget) != nullptr ||
           qobject_cast<const QAbstractSlider*>(widget) != nullptr;
}

class FocusChainWalk {
public:
    explicit FocusChainWalk(QWidget* root) : _root(root) { visit(root); }
    const std::vector<FocusChainVisit>& visits() const { return _visits; }

private:
    void visit(QWidget* widget) {
        if (widget == nullptr || (widget != _root && (widget->isWindow() || !widget->isVisible()))) return;
        const bool stop = widget != _root && chainTakesTabFocus(widget);
        if (stop) visitTableHeader(widget);
        _visits.push_back({widget, stop});
        if (stop && chainIsSingleStop(widget)) return;
        if (auto* scroll = qobject_cast<QScrollArea*>(widget)) {
            visit(scroll->widget());
            return;
        }
        if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
            visit(tabs->tabBar());
            for (int i = 0; i < tabs->count(); ++i) visit(tabs->widget(i));
            return;
        }
        if (auto* stack = qobject_cast<QStackedWidget*>(widget)) {
            for (int i = 0; i < stack->count(); ++i) visit(stack->widget(i));
            return;
        }
        QSet<QWidget*> placed;
        if (QLayout* layout = widget->layout()) visitLayout(layout, placed);
        for (QObject* child : widget->children()) {
            auto* childWidget = qobject_cast<QWidget*>(child);
            if (childWidget != nullptr && !placed.contains(childWidget)) visit(childWidget);
        }
    }

    // A table's header row that Tab reaches is a stop of its own, before the body.
    void visitTableHeader(QWidget* widget) {
        const auto* table = qobject_cast<const QTableView*>(widget);
        QHeaderView* header = table != nullptr ? table->horizontalHeader() : nullptr;
        if (header != nullptr && header->isVisible() && chainTakesTabFocus(header)) _visits.push_back({header, true});
    }

    void visitItem(QLayoutItem* item, QSet<QWidget*>& placed) {
        if (item == nullptr) return;
        if (QWidget* w = item->widget()) {
            placed.insert(w);
            visit(w);
        } else if (QLayout* inner = item->layout()) {
            visitLayout(inner, placed);
        }
    }

    void visitLayout(QLayout* layout, QSet<QWidget*>& placed) {
        // Grids and forms keep their items in the order they were added: read them by row, then column.
        struct Cell {
            int row;
            int column;
            int index;
        };
        std::vector<Cell> cells;
        const auto* grid = qobject_cast<QGridLayout*>(layout);
        const auto* form = qobject_cast<QFormLayout*>(layout);
        for (int i = 0; i < layout->count(); ++i) {
            Cell cell{0, 0, i};
            if (grid != nullptr) {
                int rowSpan = 0;
                int columnSpan = 0;
                grid->getItemPosition(i, &cell.row, &cell.column, &rowSpan, &columnSpan);
            } else if (form != nullptr) {
                QFormLayout::ItemRole role = QFormLayout::LabelRole;
                form->getItemPosition(i, &cell.row, &role);
                cell.column = static_cast<int>(role);
            } else {
                cell.row = i;
            }
            cells.push_back(cell);
        }
        std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
            return std::tie(a.row, a.column) < std::tie(b.row, b.column);
        });
        for (const Cell& cell : cells) visitItem(layout->itemAt(cell.index), placed);
    }

    QWidget* _root;
    std::vector<FocusChainVisit> _visits;
};

// Orders the root's stops as a ring started at `first`, placed after the
// anchor when there is one.
void chainOrderTabs(QWidget* root, QWidget* first, QWidget* anchor) {
    if (root == nullptr) return;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        if (widget->isWindow()) continue;
        if (chainIsPlainScrollArea(widget) && widget->focusPolicy() != Qt::NoFocus) {
            widget->setFocusPolicy(Qt::NoFocus);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget); button != nullptr && button->isCheckable()) {
            // Qt's own rule for exclusive choices, before any of them had the focus.
            const Qt::FocusPolicy policy = button->focusPolicy();
            if (chainIsOtherChoice(button) && (policy & Qt::TabFocus)) {
                button->setFocusPolicy(Qt::FocusPolicy(policy & ~Qt::TabFocus));
            } else if (chainInExclusiveGroup(button) && button->isChecked() && (policy & Qt::ClickFocus) &&
                       !(policy & Qt::TabFocus)) {
                button->setFocusPolicy(Qt::FocusPolicy(policy | Qt::TabFocus));
            }
        }
    }
    std::vector<QWidget*> stops = FocusChain::tabStops(root);
    // The chain is a ring: starting it at `first` keeps the order. Qt takes a
    // root with a focus proxy for a stop where the root stands in the chain
    // (before all its widgets): the proxy must come next.
    if (auto at = std::find(stops.begin(), stops.end(), first); at != stops.end()) {
        std::rotate(stops.begin(), at, stops.end());
    }
    if (anchor != nullptr && !stops.empty()) QWidget::setTabOrder(anchor, stops.front());
    for (std::size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
}

// Orders a root's chain again after its widgets or layouts changed: it
// watches the root and every widget in it for new children and layout
// changes, and orders once after the current event.
class FocusChainKeeper : public QObject {
public:
    FocusChainKeeper(QWidget* root, QWidget* proxyArea) : QObject(root), _root(root) {
        setObjectName(QStringLiteral("focusChainKeeper"));
        setProxyArea(proxyArea);
    }

    void setProxyArea(QWidget* area) {
        _proxyArea = area;
        if (area != nullptr && _anchor == nullptr) {
            // Qt counts a root with a focus proxy as a stop where the root
            // stands in the chain, before all its widgets: the proxy must be
            // the first stop after it. Stops are placed after this hidden
            // anchor, the root's first child, so that nothing else comes
            // between.
            _anchor = new QWidget(_root);
            _anchor->setObjectName(QStringLiteral("focusChainAnchor"));
            _anchor->setFocusPolicy(Qt::TabFocus);
            _anchor->setAttribute(Qt::WA_DontShowOnScreen);
            _anchor->hide();
        }
        order();
    }

    void schedule() {
        if (_scheduled) return;
        _scheduled = true;
        QTimer::singleShot(0, this, [this] { order(); });
    }

    void order() {
        _scheduled = false;
        if (_root == nullptr) return;
        QWidget* proxy = nullptr;
        if (_proxyArea) {
            proxy = FocusChain::firstStop(_proxyArea);
            if (proxy == nullptr) proxy = FocusChain::firstStop(_root);
        }
        orderTabs(proxy);
        if (_proxyArea && _root->focusProxy() != proxy) _root->setFocusProxy(proxy);
        watch(_root);
        for (QWidget* widget : _root->findChildren<QWidget*>()) {
            if (!widget->isWindow()) watch(widget);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show:
                if (static_cast<QShowEvent*>(event)->spontaneous()) break;
                // The root shown: ordered before anything takes the focus in it.
                if (watched == _root) {
                    order();
                } else {
                    schedule();
                }
                break;
            case QEvent::ChildAdded:
            case QEvent::LayoutRequest:
            case QEvent::EnabledChange:
            case QEvent::ShowToParent:
            case QEvent::HideToParent:
                schedule();
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void watch(QWidget* widget) {
        if (_watched.contains(widget)) return;
        _watched.insert(widget);
        widget->installEventFilter(this);
        connect(widget, &QObject::destroyed, this, [this, widget] { _watched.remove(widget); });
    }

    QPointer<QWidget> _root;
    void orderTabs(QWidget* first) { chainOrderTabs(_root, first, _anchor); }

    QPointer<QWidget> _proxyArea;
    QPointer<QWidget> _anchor;
    QSet<QWidget*> _watched;
    bool _scheduled = false;
};

}  // namespace

std::vector<QWidget*> FocusChain::tabStops(QWidget* root) {
    std::vector<QWidget*> stops;
    if (root == nullptr) return stops;
    const FocusChainWalk walk(root);
    for (const auto& visit : walk.visits()) {
        if (visit.stop) stops.push_back(visit.widget);
    }
    return stops;
}

QWidget* FocusChain::firstStop(QWidget* root) {
    const std::vector<QWidget*> stops = tabStops(root);
    return stops.empty() ? nullptr : stops.front();
}

void FocusChain::orderTabs(QWidget* root, QWidget* first) { chainOrderTabs(root, first, nullptr); }

void FocusChain::keep(QWidget* root, QWidget* proxyArea) {
    if (root == nullptr) return;
    if (auto* keeper = root->findChild<FocusChainKeeper*>(QStringLiteral("focusChainKeeper"), Qt::FindDirectChildrenOnly)) {
        keeper->setProxyArea(proxyArea);
        return;
    }
    new FocusChainKeeper(root, proxyArea);
}
