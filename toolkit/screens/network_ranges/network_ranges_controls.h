#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QStackedLayout;

// The bottom bar of the ranges page. With ranges: select all, deselect all,
// "Import", "Export", "Delete selected" (red) on the left and "Select ips"
// (green) on the right; without: "Scan some IPs or " and "Import", centred.
//
// Object names: "selectAllRanges", "deselectAllRanges", "importRanges",
// "exportRanges", "deleteSelectedRanges", "selectIps"; the empty state
// "emptyRangesText" and "importRangesEmpty".
class NetworkRangesControls : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onApply;
        std::function<void()> onSelectAll;
        std::function<void()> onDeselectAll;
        std::function<void()> onDelete;
        std::function<void()> onImport;
        std::function<void()> onExport;
    };

    explicit NetworkRangesControls(Actions actions, QWidget* parent = nullptr);

    // Shows the row of buttons, or the empty state.
    void setHasRanges(bool hasRanges);

private:
    Actions _actions;
    QStackedLayout* _states;
    QWidget* _full;
    QWidget* _empty;
};
