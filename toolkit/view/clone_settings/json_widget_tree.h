#pragma once

#include <QWidget>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "toolkit/view/blind_cloning/checked_map_root.h"
#include "toolkit_services/util/stream_subscription.h"

class CheckedRow;
class CheckedSettingsCubit;
class QVBoxLayout;

// The rows of the clone page's settings tree, in the map's order: a JsonItem
// per text, number or boolean, a JsonHeader per nested map followed by the
// rows of that map one step further in; values of other kinds get no row.
// A row's click toggles its node in the holder; the ticks follow the holder.
class JsonWidgetTree : public QWidget {
    Q_OBJECT
public:
    // The holder must outlive the tree's use of it (it may be destroyed first).
    JsonWidgetTree(const nlohmann::ordered_json& settings, CheckedSettingsCubit& checked, QWidget* parent = nullptr);

    // The text of a leaf value: a text as it is, a number in its usual
    // decimal writing (2.0 stays "2.0"), "true" or "false"; none for other kinds.
    static std::optional<QString> valueText(const nlohmann::ordered_json& value);
    // "cloneRow:" and "cloneCheck:" followed by the path and the key joined by "/".
    static QString rowName(const CheckedMapRoot::Path& path, const std::string& key);
    static QString checkName(const CheckedMapRoot::Path& path, const std::string& key);
    // Where a row stands, for a screen reader that sees no indent: "In " and
    // the path joined by " / "; empty at the top.
    static QString placeText(const CheckedMapRoot::Path& path);

    int rowCount() const { return static_cast<int>(_rows.size()); }

private:
    struct Row {
        CheckedRow* widget;
        CheckedMapRoot::Path path;
        std::string key;
    };

    void addRows(const nlohmann::ordered_json& map, const CheckedMapRoot::Path& path);
    void showTicks(const CheckedMapRoot& root);

    CheckedSettingsCubit& _checked;
    QVBoxLayout* _layout;
    std::vector<Row> _rows;
    StreamSubscription _subscription;
};
