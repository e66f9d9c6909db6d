#pragma once

#include <vector>

class QWidget;

// Tab order in reading order, taken from the layouts: the stops of a root
// (a page, a layer, a dialog) are its widgets that Tab reaches, in the order
// their layouts place them, depth first: a layout's items in order (a grid's
// row by row, each row by column), then the children that no layout places
// (floating buttons), in creation order. A scroll area's content, a tab
// widget's bar and then its pages, and a stacked widget's pages count as
// their children. Controls with their own keys (item views, combo boxes,
// line edits, tab bars) are one stop each, and so is a group of exclusive
// choices (its ticked one); a widget with a focus proxy stands for it. A
// table's header that Tab reaches is a stop just before its table. Hidden,
// disabled and windowed widgets, widgets without Qt::TabFocus and plain
// scroll areas are not stops.
//
// Qt moves the focus (QWidget::focusNextPrevChild); this only gives Qt's
// chain that order with QWidget::setTabOrder, so widgets built or moved
// later keep the order of the layouts.
//
//   FocusChain::keep(page);   // the page frame does this for every page
class FocusChain {
public:
    static std::vector<QWidget*> tabStops(QWidget* root);
    // The first stop, or nullptr.
    static QWidget* firstStop(QWidget* root);
    // Sets Qt's tab order of the root's stops to their reading order (a
    // ring, which Qt's chain starts at `first` when it is a stop). A plain
    // scroll area takes no focus (its content does), and of a group of
    // exclusive choices only the ticked one takes Tab (as Qt does once one
    // of them had the focus).
    static void orderTabs(QWidget* root, QWidget* first = nullptr);
    // Keeps the root's tab order: at once, whenever it is shown, and after
    // every change of its widgets or layouts. With `proxyArea`, the root's
    // focus proxy is kept on the first stop inside that widget (or the
    // root's first stop when it has none), so that the root opens on its
    // first control. Calling it again changes the area.
    static void keep(QWidget* root, QWidget* proxyArea = nullptr);
};
