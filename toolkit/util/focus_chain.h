#pragma once

#include <vector>

class QWidget;

// Tab order in reading order, taken from the layouts each time: the stops of
// a root (a page, a layer, a dialog) are its widgets that Tab reaches, in the
// order their layouts place them, depth first: a layout's items in order (a
// grid's row by row, each row by column), then the children that no layout
// places (floating buttons), in creation order. A scroll area's content, a
// tab widget's bar and then its pages, and a stacked widget's pages count as
// their children. Controls with their own keys (item views, combo boxes, line
// edits, tab bars) are one stop each, and so is a group of exclusive choices
// (its ticked one); a widget with a focus proxy stands for it. A table's
// header that Tab reaches is a stop just before its table. Hidden,
// disabled and windowed widgets, widgets without Qt::TabFocus and plain
// scroll areas are not stops. So the order follows the layouts when widgets
// move to other places or are built again.
//
//   bool MyLayer::focusNextPrevChild(bool next) { FocusChain::moveFocus(this, next); return true; }
class FocusChain {
public:
    static std::vector<QWidget*> tabStops(QWidget* root);
    // Moves the focus to the stop after (or before) the one that holds it,
    // wrapping at the ends, and scrolls it into view inside its scroll
    // areas. From outside the root, or from the root itself, it goes to the
    // first (or last) stop. False when the root has no stop.
    static bool moveFocus(QWidget* root, bool next);
    // Moves the focus to the first stop of the root; false when there is none.
    static bool focusFirst(QWidget* root);
};
