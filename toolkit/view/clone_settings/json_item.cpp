/*
 * Builds a leaf's row: "key: value", indented one step for each key of the path that leads to its
 * map.
 */
#include "toolkit/view/clone_settings/json_item.h"

#include <QCheckBox>

#include "toolkit/view/clone_settings/json_widget_tree.h"

JsonItem::JsonItem(std::string key, const QString& valueText, CheckedMapRoot::Path path, QWidget* parent)
    : CheckedRow(QString::fromStdString(key) + QStringLiteral(": ") + valueText, static_cast<int>(path.size()),
                 parent),
      _key(std::move(key)),
      _path(std::move(path)) {
    setObjectName(JsonWidgetTree::rowName(_path, _key));
    checkBox()->setObjectName(JsonWidgetTree::checkName(_path, _key));
    // A screen reader hears the map the row sits in, e.g. "In miner / cooling" for the path
    // {miner, cooling}; a top row gets none.
    checkBox()->setAccessibleDescription(JsonWidgetTree::placeText(_path));
}
