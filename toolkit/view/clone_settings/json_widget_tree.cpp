/*
 * Walks the settings map once to lay out a row per shown entry, keeping each row with its path and
 * key, and turns each row's click into a toggle in the cubit. A click never sets a tick itself:
 * showTicks reads every row's node from a root, first at construction and then on each published
 * root, so all rows follow the shared tree together.
 */
#include "toolkit/view/clone_settings/json_widget_tree.h"

#include <QStringList>
#include <QVBoxLayout>

#include "toolkit/view/clone_settings/checked_settings_cubit.h"
#include "toolkit/view/clone_settings/json_header.h"
#include "toolkit/view/clone_settings/json_item.h"

using nlohmann::ordered_json;

namespace {

// Example: path {"miner", "cooling"} and key "mode" give "miner/cooling/mode"; an empty path gives
// the key alone.
QString joined(const CheckedMapRoot::Path& path, const std::string& key) {
    QStringList parts;
    for (const auto& step : path) parts << QString::fromStdString(step);
    parts << QString::fromStdString(key);
    return parts.join(QLatin1Char('/'));
}

}  // namespace

JsonWidgetTree::JsonWidgetTree(const ordered_json& settings, CheckedSettingsCubit& checked, QWidget* parent)
    : QWidget(parent), _checked(checked) {
    setObjectName(QStringLiteral("cloneTree"));
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    // The rows exist before the first showTicks, which walks _rows; later roots reach showTicks
    // through the listener.
    addRows(settings, {});
    showTicks(_checked.state());
    _subscription = _checked.listen([this](const CheckedMapRoot& root) { showTicks(root); });
}

std::optional<QString> JsonWidgetTree::valueText(const ordered_json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.is_number()) return QString::fromStdString(value.dump());
    return std::nullopt;
}

QString JsonWidgetTree::rowName(const CheckedMapRoot::Path& path, const std::string& key) {
    return QStringLiteral("cloneRow:") + joined(path, key);
}

QString JsonWidgetTree::checkName(const CheckedMapRoot::Path& path, const std::string& key) {
    return QStringLiteral("cloneCheck:") + joined(path, key);
}

QString JsonWidgetTree::placeText(const CheckedMapRoot::Path& path) {
    QStringList keys;
    for (const auto& key : path) keys << QString::fromStdString(key);
    return keys.isEmpty() ? QString() : QStringLiteral("In ") + keys.join(QStringLiteral(" / "));
}

void JsonWidgetTree::addRows(const ordered_json& map, const CheckedMapRoot::Path& path) {
    for (auto it = map.begin(); it != map.end(); ++it) {
        CheckedRow* row = nullptr;
        const ordered_json& value = it.value();
        // A nested map gets a header even when it is empty.
        if (value.is_object()) {
            row = new JsonHeader(it.key(), path, this);
        } else if (auto text = valueText(value)) {
            row = new JsonItem(it.key(), *text, path, this);
        } else {
            // Values of other kinds get neither a widget nor an entry in _rows.
            continue;
        }
        _layout->addWidget(row);
        _rows.push_back({row, path, it.key()});
        connect(row, &CheckedRow::activated, this,
                [this, path, key = it.key()] { _checked.switchField(path, key); });
        if (value.is_object()) {
            CheckedMapRoot::Path inner = path;
            inner.push_back(it.key());
            // The header is added before the recursion, so the map's entries follow it in the
            // layout.
            addRows(value, inner);
        }
    }
}

void JsonWidgetTree::showTicks(const CheckedMapRoot& root) {
    for (const auto& row : _rows) {
        const CheckedFieldItem* node = root.find(row.path, row.key);
        // A row whose path and key name no node shows unticked.
        row.widget->setChecked(node != nullptr && node->checked());
    }
}
