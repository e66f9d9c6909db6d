#pragma once

#include <string>

#include "toolkit/view/blind_cloning/checked_map_root.h"
#include "toolkit/view/clone_settings/checked_row.h"

// The row of one value of the settings tree: "key: value", indented by the
// depth of its map. Object name "cloneRow:" followed by the keys joined by "/".
class JsonItem : public CheckedRow {
    Q_OBJECT
public:
    JsonItem(std::string key, const QString& valueText, CheckedMapRoot::Path path, QWidget* parent = nullptr);

    const std::string& key() const { return _key; }
    const CheckedMapRoot::Path& path() const { return _path; }

private:
    std::string _key;
    CheckedMapRoot::Path _path;
};
