#pragma once

#include <functional>

#include "toolkit/util/backdrop.h"

class QVariantAnimation;

// The side drawer of the main window, a layer over the window: a panel that
// slides in from the left over a backdrop (a click beside it closes it), with
// an empty blue-grey header, "Export miners list", "Logs" and, at the bottom,
// "Application settings". Object names: "drawerMenu", "drawerPanel",
// "drawerExport", "drawerLogs", "drawerSettings".
class DrawerMenu : public Backdrop {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> exportMinersList;
        std::function<void()> openLogs;
        std::function<void()> openSettings;
    };

    explicit DrawerMenu(Actions actions, QWidget* parent = nullptr);

    // Shows the drawer as a layer over the window of `context`.
    static DrawerMenu* open(QWidget* context, Actions actions);
    // Takes the drawer away.
    void close();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Actions _actions;
    QWidget* _panel;
    QVariantAnimation* _slide;
};
