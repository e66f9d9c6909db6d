#pragma once

#include <QCoroTask>
#include <QElapsedTimer>
#include <QPersistentModelIndex>
#include <QPointer>

#include <memory>
#include <optional>

#include "toolkit/bloc/network_ranges_cubit.h"
#include "toolkit/screens/network_ranges/network_ranges_list_description.h"
#include "toolkit/view/component/app_page.h"
#include "toolkit_services/util/stream_subject.h"

class EditNetworkRange;
class NetworkRangesControls;
class OrderableTable;
class QTimer;
class RangeInput;

// The page "Network ranges": the range field, the ranges table (Usage ticks,
// text, edit icon, description; sorted by the holder on a header click) and
// the bottom bar. Ticks changed here are kept by range identity until
// "Select ips" applies them (or the page closes). Every change goes through
// the ranges holder as a new list (the holder's latest one, so a sort still
// running never brings back an older list). The edit icon, or Enter on any
// cell of its row, opens the side panel of that range; Space on a Usage cell
// ticks it as a click does.
//
// Object names: "networkRangesScreen", "networkRangesTable"; those of
// RangeInput, NetworkRangesControls and EditNetworkRange.
class NetworkRangesScreen : public AppPage {
    Q_OBJECT
public:
    explicit NetworkRangesScreen(std::shared_ptr<NetworkRangesCubit> networkRangeCubit, QWidget* parent = nullptr);
    ~NetworkRangesScreen() override;

    // The ticks changed during this visit.
    StreamSubject<RangeSelectionStates> selectionStates;
    // The range shown in the side panel.
    StreamSubject<std::optional<NetworkRangePtr>> selectedRange;

    NetworkRangesTableModel* tableModel() const { return _model; }
    RangeInput* rangeInput() const { return _rangeInput; }
    // The side panel while it is open.
    EditNetworkRange* editPanel() const;

signals:
    // "Select ips" applied the ticks to the holder's list (changed or not),
    // just before the page leaves.
    void selectionApplied();

protected:
    // The edit icon's tooltip shows after one second of hovering.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onState(const NetworkRangesCubitState& state);
    void onRangeSelectionStateChanged(const NetworkRangePtr& range, bool isSelected);
    void setAllRangesSelection(bool isSelected);
    void applyChanges();
    QCoro::Task<void> deletePrompt();
    void onRangeEdit(const NetworkRangePtr& range);
    void onRangeEdited(const NetworkRangePtr& old, const NetworkRangePtr& edited);

    std::shared_ptr<NetworkRangesCubit> _cubit;
    RangeInput* _rangeInput = nullptr;
    NetworkRangesTableModel* _model = nullptr;
    OrderableTable* _table = nullptr;
    NetworkRangesControls* _controls = nullptr;
    QPointer<EditNetworkRange> _editPanel;
    QPersistentModelIndex _hovered;
    QElapsedTimer _hoveredSince;
    QTimer* _toolTipTimer = nullptr;
};
