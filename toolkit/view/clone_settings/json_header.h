#pragma once

#include <string>

#include "toolkit/view/blind_cloning/checked_map_root.h"
#include "toolkit/view/clone_settings/checked_row.h"

// The row of a nested map of the settings tree: "key:", followed in the tree
// by the rows of the map's entries one step further in. Object name as JsonItem's.
class JsonHeader : public CheckedRow {
    Q_OBJECT
public:
    JsonHeader(std::string key, CheckedMapRoot::Path path, QWidget* parent = nullptr);

    const std::string& key() const { return _key; }
    const CheckedMapRoot::Path& path() const { return _path; }

private:
    std::string _key;
    CheckedMapRoot::Path _path;
};
