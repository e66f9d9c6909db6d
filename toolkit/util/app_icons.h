#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// The window's icons, drawn as SVG files bundled in the resources
// (toolkit/resources/icons/<name>.svg) and painted in any colour.
// Names: arrow_back, arrow_downward, arrow_upward, check_box,
// check_box_outline_blank, check_circle_outline, close, copy_all, delete,
// devices, drag_handle, edit, error_outline, file_open, file_present, folder,
// history, info_outline, install, list, lock_closed, lock_open, menu,
// network_tree, output, refresh, settings, timer, upload, upload_file,
// visibility, visibility_off, warning_rounded. An unknown name paints nothing.
// Main thread only.
class AppIcons {
public:
    // The icon painted in `colour`, `size` device-independent pixels square,
    // at the screen's pixel ratio. Cached.
    static QPixmap pixmap(const QString& name, const QColor& colour, int size = 24);
    // An icon for buttons and actions, in `colour`.
    static QIcon icon(const QString& name, const QColor& colour);
    // Whether the resource holds the icon.
    static bool exists(const QString& name);
};
