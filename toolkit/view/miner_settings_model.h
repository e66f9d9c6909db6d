#pragma once

#include <QAbstractListModel>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/view/miner_group_state.h"

class Miner;
class MinersTaskBase;

// The rows of the configure-miners page: one per filtered miner, in order.
// A row shows the tick, the miner's line, the preset line and the error that
// the given task recorded for the miner; QuorrelOS rows with cached settings
// offer the clone button. Readings are read when a row is painted, so rows
// show refreshed values whenever they are shown again. A row's accessible
// text holds its lines: the miner's line, the preset line and the error.
class MinerSettingsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        PresetRole = Qt::UserRole + 1,  // QString, possibly empty
        ErrorTextRole,                   // QString: "<task name>: <error>", empty without an error
        ErrorIsSkipRole,                 // bool: the error is a skip
        CanCloneRole,                    // bool
    };
    using SelectionAction = std::function<void(const Miner& miner, bool ticked)>;

    explicit MinerSettingsModel(QObject* parent = nullptr);

    // Runs when a row's checkbox changes; the state's tick map is expected
    // to hold the new tick when it returns.
    void setSelectionAction(SelectionAction action) { _onSelection = std::move(action); }
    // The filtered miners of the state become the rows.
    void setState(const MinerGroupState& state);
    // The same with the state's filtered miners already at hand.
    void setState(const MinerGroupState& state, std::vector<std::shared_ptr<Miner>> filtered);
    // The task whose errors the rows show, or null.
    void setTask(std::shared_ptr<MinersTaskBase> task);
    std::shared_ptr<MinersTaskBase> task() const { return _task; }

    std::shared_ptr<Miner> minerAt(int row) const;
    const std::vector<std::shared_ptr<Miner>>& rows() const { return _rows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // "<ip> | Install type: <t> | Platform: <p> | fw: <f>".
    static QString rowLine(const Miner& miner);
    // "Preset: <preset>, volt: <v>, freq: <f>" for a QuorrelOS miner with a
    // preset (a missing volt or freq is "null"); else empty.
    static QString overclockToString(const Miner& miner);

private:
    struct RowError {
        QString text;
        bool skip = false;
    };
    void computeErrors();

    std::vector<std::shared_ptr<Miner>> _rows;
    std::shared_ptr<MinerGroupState::Selection> _selection;
    std::shared_ptr<MinersTaskBase> _task;
    std::vector<std::optional<RowError>> _errors;
    SelectionAction _onSelection;
};
