/*
 * Computes tab stops in reading order by walking a root's widgets afresh on each call.
 * FocusChainWalk goes depth first and records every widget it meets with a stop flag. It reads
 * layout items first, with grid and form items sorted by row and column, then the children no
 * layout placed. It enters scroll areas, tab widgets and stacked widgets by their contents.
 * tabStops keeps the flagged widgets, and moveFocus steps from the focus's place among all visits
 * to the next or previous flagged one, wrapping round. Both moveFocus and focusFirst focus through
 * chainFocusStop, which also scrolls the enclosing scroll areas.
 */
#include "toolkit/util/focus_chain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>

#include <algorithm>
#include <tuple>

namespace {

// One widget met on the walk through a root, in walking order.
struct FocusChainVisit {
    QWidget* widget;
    bool stop;
};

// Exact meta-object comparison: a subclass that declares Q_OBJECT has its own meta-object, so it
// is not excluded here.
bool chainIsPlainScrollArea(const QWidget* widget) { return widget->metaObject() == &QScrollArea::staticMetaObject; }

// An unticked choice of a group of exclusive choices that has a ticked one:
// the group is one stop, its ticked choice (the arrows move between them).
bool chainIsOtherChoice(const QWidget* widget) {
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    if (button == nullptr || !button->isCheckable() || button->isChecked()) return false;
    // When no button in the exclusive group is ticked, every choice stays a stop, so Tab can still
    // reach the group.
    if (const QButtonGroup* group = button->group()) return group->exclusive() && group->checkedButton() != nullptr;
    // Without a QButtonGroup, auto-exclusive checkable siblings under the same parent act as the
    // group.
    if (!button->autoExclusive() || button->parentWidget() == nullptr) return false;
    const auto siblings = button->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    return std::any_of(siblings.begin(), siblings.end(), [](const QAbstractButton* other) {
        return other->autoExclusive() && other->isCheckable() && other->isChecked();
    });
}

bool chainTakesTabFocus(const QWidget* widget) {
    // Visibility is not tested here; visit() skips hidden widgets together with their descendants.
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
        // The root is always walked, even when hidden or a window of its own. Any other window or
        // hidden widget is skipped with all it contains.
        if (widget == nullptr || (widget != _root && (widget->isWindow() || !widget->isVisible()))) return;
        const bool stop = widget != _root && chainTakesTabFocus(widget);
        // The header is pushed before the table's own visit, so Tab reaches the header first.
        if (stop) visitTableHeader(widget);
        _visits.push_back({widget, stop});
        // Only a control that is itself a stop hides its children: a disabled line edit is not a
        // stop, so its children are walked.
        if (stop && chainIsSingleStop(widget)) return;
        if (auto* scroll = qobject_cast<QScrollArea*>(widget)) {
            // The content widget is visited directly, bypassing the viewport between it and the
            // scroll area.
            visit(scroll->widget());
            return;
        }
        if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
            // The bar comes before the pages; pages not on show fail the visibility check in
            // visit().
            visit(tabs->tabBar());
            for (int i = 0; i < tabs->count(); ++i) visit(tabs->widget(i));
            return;
        }
        if (auto* stack = qobject_cast<QStackedWidget*>(widget)) {
            for (int i = 0; i < stack->count(); ++i) visit(stack->widget(i));
            return;
        }
        // placed lists the widgets a layout has already visited, so the children loop does not
        // visit them twice. Children no layout places follow in children() order.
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
            // Grid items added at (1,0), (0,1), (0,0) are read as (0,0), (0,1), (1,0).
            Cell cell{0, 0, i};
            if (grid != nullptr) {
                int rowSpan = 0;
                int columnSpan = 0;
                grid->getItemPosition(i, &cell.row, &cell.column, &rowSpan, &columnSpan);
            } else if (form != nullptr) {
                QFormLayout::ItemRole role = QFormLayout::LabelRole;
                form->getItemPosition(i, &cell.row, &role);
                // A form's role value serves as the column: LabelRole 0, FieldRole 1, SpanningRole
                // 2, so a label comes before its field.
                cell.column = static_cast<int>(role);
            } else {
                // Other layouts use the index as the row, so the sort keeps their add order.
                cell.row = i;
            }
            cells.push_back(cell);
        }
        // The sort is stable, so items that share a cell keep their add order.
        std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
            return std::tie(a.row, a.column) < std::tie(b.row, b.column);
        });
        for (const Cell& cell : cells) visitItem(layout->itemAt(cell.index), placed);
    }

    QWidget* _root;
    std::vector<FocusChainVisit> _visits;
};

void chainScrollIntoView(QWidget* widget, const QWidget* root) {
    for (QWidget* parent = widget->parentWidget(); parent != nullptr && parent != root;
         parent = parent->parentWidget()) {
        // Every scroll area between the widget and the root scrolls, each keeping an 8-pixel
        // margin, so nested areas all bring the widget into view.
        if (auto* scroll = qobject_cast<QScrollArea*>(parent)) scroll->ensureWidgetVisible(widget, 8, 8);
    }
}

void chainFocusStop(QWidget* stop, const QWidget* root, bool next) {
    stop->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    chainScrollIntoView(stop, root);
}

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

bool FocusChain::moveFocus(QWidget* root, bool next) {
    if (root == nullptr) return false;
    // This is a copy: the walk is a temporary, so a reference into it would dangle.
    const std::vector<FocusChainVisit> visits = FocusChainWalk(root).visits();
    const int count = static_cast<int>(visits.size());
    if (std::none_of(visits.begin(), visits.end(), [](const FocusChainVisit& v) { return v.stop; })) return false;

    // Where the focus is: the widget that has it, or its nearest ancestor met on the walk.
    int at = -1;
    // Climbing the ancestors maps focus on an unvisited inner widget, such as the child of a
    // single-stop control, to the nearest visited one; the climb stops at the root.
    for (QWidget* w = QApplication::focusWidget(); w != nullptr && at < 0; w = w->parentWidget()) {
        for (int i = 0; i < count; ++i) {
            if (visits[static_cast<std::size_t>(i)].widget == w) {
                at = i;
                break;
            }
        }
        if (w == root) break;
    }
    // Index 0 is always the root, so the root and the outside both start here. Next then checks 1,
    // 2, … and previous checks count-1 first.
    if (at <= 0) at = next ? 0 : count;  // outside, or on the root itself: from the start (or the end)
    for (int step = 1; step <= count; ++step) {
        // The double modulo keeps negative values in range: with count 4, at 1 and step 2
        // backwards, (-1 % 4 + 4) % 4 gives 3.
        const int i = ((next ? at + step : at - step) % count + count) % count;
        const auto& visit = visits[static_cast<std::size_t>(i)];
        if (visit.stop) {
            chainFocusStop(visit.widget, root, next);
            return true;
        }
    }
    return false;
}

bool FocusChain::focusFirst(QWidget* root) {
    const std::vector<QWidget*> stops = tabStops(root);
    if (stops.empty()) return false;
    // The same walk as moveFocus; passing true gives TabFocusReason.
    chainFocusStop(stops.front(), root, true);
    return true;
}
