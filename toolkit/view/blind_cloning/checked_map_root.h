#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/view/blind_cloning/checked_field_item.h"

// The tick tree of a settings map: one node per entry, in the map's order,
// every node ticked at the start. The map holds texts, numbers, booleans and
// nested maps of the same kind only (a cloneable settings map); building the
// tree over anything else throws an AppException ("Null type have to be
// unreachable", "List type have to be unreachable", "Unreachable").
//
// Copies made by clone() share the nodes: a toggle through one is seen by all.
//
//   CheckedMapRoot root(settings);
//   root.switchField({"miner"}, "cooling");      // untick miner/cooling and all below it
//   ordered_json picked = root.selectCheckedFields(settings);
class CheckedMapRoot {
public:
    using Path = std::vector<std::string>;

    explicit CheckedMapRoot(const nlohmann::ordered_json& settings);

    const CheckedNodeMap& nodes() const { return *_nodes; }
    // The node under `key` in the map reached along `path`, or null.
    const CheckedFieldItem* find(const Path& path, const std::string& key) const;

    // The ticked entries of `settings` (the map the tree was built over), in
    // its order: a ticked leaf gives its value, a ticked nested map the
    // selection of its own entries (an empty map when it has none).
    nlohmann::ordered_json selectCheckedFields(const nlohmann::ordered_json& settings) const;

    // Flips the node under `key` in the map reached along `path` together
    // with its whole subtree, then recomputes every map on the path from the
    // deepest up: a map is ticked while one of its entries is. A path or key
    // that names no node changes nothing.
    void switchField(const Path& path, const std::string& key);

    // A new root over the same nodes.
    CheckedMapRoot clone() const { return CheckedMapRoot(_nodes); }

private:
    explicit CheckedMapRoot(std::shared_ptr<CheckedNodeMap> nodes) : _nodes(std::move(nodes)) {}
    static std::shared_ptr<CheckedNodeMap> _buildCheckedMap(const nlohmann::ordered_json& map);
    static nlohmann::ordered_json select(const CheckedNodeMap& nodes, const nlohmann::ordered_json& settings);

    std::shared_ptr<CheckedNodeMap> _nodes;
};
