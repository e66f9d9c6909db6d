/*
 * Builds a tick tree that mirrors a JSON settings object, with every key ticked at first. Single
 * entries can be toggled by their path of keys, and only the ticked entries are copied out of a
 * settings object. A toggle updates the node's subtree, then the ancestors on the path, innermost
 * first, so parent ticks follow their children.
 */
#include "toolkit/view/blind_cloning/checked_map_root.h"

#include "toolkit_services/exceptions/app_exception.h"

using nlohmann::ordered_json;

CheckedMapRoot::CheckedMapRoot(const ordered_json& settings) : _nodes(_buildCheckedMap(settings)) {}

// Only objects, strings, numbers and booleans are accepted at any depth; a null, array or other
// value anywhere throws, so construction fails as a whole.
std::shared_ptr<CheckedNodeMap> CheckedMapRoot::_buildCheckedMap(const ordered_json& map) {
    if (map.is_null()) throw AppException(QStringLiteral("Null type have to be unreachable"));
    if (map.is_array()) throw AppException(QStringLiteral("List type have to be unreachable"));
    if (!map.is_object()) throw AppException(QStringLiteral("Unreachable"));
    auto nodes = std::make_shared<CheckedNodeMap>();
    nodes->reserve(map.size());
    for (auto it = map.begin(); it != map.end(); ++it) {
        const ordered_json& value = it.value();
        if (value.is_object()) {
            nodes->insert({it.key(), CheckedFieldItem(true, _buildCheckedMap(value))});
        } else if (value.is_string() || value.is_number() || value.is_boolean()) {
            nodes->insert({it.key(), CheckedFieldItem(true, nullptr)});
        } else if (value.is_null()) {
            throw AppException(QStringLiteral("Null type have to be unreachable"));
        } else if (value.is_array()) {
            throw AppException(QStringLiteral("List type have to be unreachable"));
        } else {
            throw AppException(QStringLiteral("Unreachable"));
        }
    }
    return nodes;
}

const CheckedFieldItem* CheckedMapRoot::find(const Path& path, const std::string& key) const {
    const CheckedNodeMap* map = _nodes.get();
    for (const auto& step : path) {
        const auto it = map->find(step);
        // A missing key, or a step that lands on a leaf, means the path leads nowhere.
        if (it == map->end() || it->second.isLeaf()) return nullptr;
        map = it->second.children();
    }
    const auto it = map->find(key);
    return it == map->end() ? nullptr : &it->second;
}

void CheckedMapRoot::switchField(const Path& path, const std::string& key) {
    std::vector<CheckedFieldItem*> passed;
    passed.reserve(path.size());
    CheckedNodeMap* map = _nodes.get();
    for (const auto& step : path) {
        auto it = map->find(step);
        // An unmatched path changes nothing.
        if (it == map->end() || it->second.isLeaf()) return;
        passed.push_back(&it.value());
        map = it.value().children();
    }
    auto it = map->find(key);
    if (it == map->end()) return;
    CheckedFieldItem& node = it.value();
    node.setChecked(!node.checked());
    // Ancestors are revalidated nearest first, because each reads its direct children's ticks.
    // Unticking the only ticked child of b unticks b, then a if b was a's only ticked child.
    for (auto up = passed.rbegin(); up != passed.rend(); ++up) (*up)->validateCheckedByChildren();
}

ordered_json CheckedMapRoot::selectCheckedFields(const ordered_json& settings) const {
    return select(*_nodes, settings);
}

ordered_json CheckedMapRoot::select(const CheckedNodeMap& nodes, const ordered_json& settings) {
    ordered_json picked = ordered_json::object();
    if (!settings.is_object()) return picked;
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        const auto node = nodes.find(it.key());
        if (node == nodes.end() || !node->second.checked()) continue;
        // A ticked nested node whose settings value is not an object copies the value whole; keys
        // absent from the tree are dropped.
        if (!node->second.isLeaf() && it.value().is_object()) {
            picked[it.key()] = select(*node->second.children(), it.value());
        } else {
            picked[it.key()] = it.value();
        }
    }
    return picked;
}
