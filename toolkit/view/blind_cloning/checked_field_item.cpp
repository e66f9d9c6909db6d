/*
 * Keeps one tick-tree node in step with its subtree. Setting a tick recurses into every
 * descendant, while validateCheckedByChildren recomputes a nested node from its direct children
 * only.
 */
#include "toolkit/view/blind_cloning/checked_field_item.h"

void CheckedFieldItem::setChecked(bool value) {
    _checked = value;
    if (!_children) return;
    for (auto it = _children->begin(); it != _children->end(); ++it) it.value().setChecked(value);
}

void CheckedFieldItem::validateCheckedByChildren() {
    if (!_children) return;
    bool any = false;
    for (const auto& [key, child] : *_children) {
        if (child.checked()) {
            any = true;
            break;
        }
    }
    _checked = any;
}
