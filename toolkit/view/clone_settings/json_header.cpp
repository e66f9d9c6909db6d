/*
 * Builds a nested map's row: the text "key:", indented one step for each key of the path that
 * leads to its map.
 */
#include "toolkit/view/clone_settings/json_header.h"

#include <QCheckBox>

#include "toolkit/view/clone_settings/json_widget_tree.h"

JsonHeader::JsonHeader(std::string key, CheckedMapRoot::Path path, QWidget* parent)
    : CheckedRow(QString::fromStdString(key) + QStringLiteral(":"), static_cast<int>(path.size()), parent),
      _key(std::move(key)),
      _path(std::move(path)) {
    // Named as a JsonItem at the same path would be, so a row and its box are found by path alone.
    setObjectName(JsonWidgetTree::rowName(_path, _key));
    checkBox()->setObjectName(JsonWidgetTree::checkName(_path, _key));
    checkBox()->setAccessibleDescription(JsonWidgetTree::placeText(_path));
}
