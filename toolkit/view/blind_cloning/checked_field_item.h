#pragma once

#include <tsl/ordered_map.h>

#include <memory>
#include <string>

class CheckedFieldItem;

// The nodes of one settings map, by key, in the map's order.
using CheckedNodeMap = tsl::ordered_map<std::string, CheckedFieldItem>;

// One node of the tick tree of a settings map: its tick, and for a nested map
// the nodes of its entries (none for a leaf value).
class CheckedFieldItem {
public:
    CheckedFieldItem(bool checked, std::shared_ptr<CheckedNodeMap> children)
        : _checked(checked), _children(std::move(children)) {}

    bool checked() const { return _checked; }
    bool isLeaf() const { return !_children; }
    // The nodes of a nested map; null for a leaf.
    CheckedNodeMap* children() const { return _children.get(); }

    // Sets the tick of this node and of every node below it.
    void setChecked(bool value);
    // A nested node is ticked when at least one direct child is ticked; a leaf keeps its tick.
    void validateCheckedByChildren();

private:
    bool _checked;
    std::shared_ptr<CheckedNodeMap> _children;
};
