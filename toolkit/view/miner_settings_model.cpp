/*
 * Presents a list of miners as rows: texts come from each miner's descriptions and cached
 * settings, the tick from the group state's selection map, and the error from the current task.
 * setState and setTask feed the model; each either rebuilds the rows or emits dataChanged over all
 * of them so the view reads them again. Ticks written through setData go to the owner's selection
 * action, and the model only reads the selection back. Errors are cached in a vector parallel to
 * the rows and rebuilt whenever the rows or the task change.
 */
#include "toolkit/view/miner_settings_model.h"

#include <QStringList>

#include <exception>

#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/exceptions/task_skip_exception.h"
#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/models/tasks/base/miners_task/miners_task_base.h"

namespace {

QString settingText(const Miner& miner, MinerFieldEnum field) { return miner.description(field).displayValue(); }

// Null for a null node, a non-object or a missing key, so chained lookups stop quietly at the
// first gap.
const nlohmann::ordered_json* child(const nlohmann::ordered_json* node, const char* key) {
    if (node == nullptr || !node->is_object()) return nullptr;
    auto it = node->find(key);
    return it != node->end() ? &*it : nullptr;
}

// A whole number as decimal digits; another number or value as its JSON
// text; "null" when absent.
QString numberText(const nlohmann::ordered_json* value) {
    if (value == nullptr || value->is_null()) return QStringLiteral("null");
    // Whole numbers skip the JSON dump; anything else keeps its JSON text, so a string keeps its
    // quotes and 12.5 reads "12.5".
    if (value->is_number_integer()) return QString::number(value->get<int64_t>());
    if (value->is_number_unsigned()) return QString::number(value->get<uint64_t>());
    return QString::fromStdString(value->dump());
}

// Rethrows the stored exception to test its type; any other type reads as not a skip. The pointer
// must be non-null, as computeErrors ensures.
bool isSkip(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const TaskSkipException&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

MinerSettingsModel::MinerSettingsModel(QObject* parent) : QAbstractListModel(parent) {}

void MinerSettingsModel::setState(const MinerGroupState& state) { setState(state, state.filteredMiners()); }

void MinerSettingsModel::setState(const MinerGroupState& state, std::vector<std::shared_ptr<Miner>> rows) {
    // The selection is taken even when the rows stay, so new ticks show after the repaint.
    _selection = state.selectedMiners;
    // Compares shared pointers element by element: the same miner objects in the same order, not
    // equal contents.
    if (rows == _rows) {
        // The same rows: repaint them (ticks and readings) without a reset,
        // which would lose the scroll position and the current row.
        if (!_rows.empty()) emit dataChanged(index(0), index(rowCount() - 1));
        return;
    }
    beginResetModel();
    _rows = std::move(rows);
    // Errors are rebuilt inside the reset, so no view sees _errors out of step with _rows.
    computeErrors();
    endResetModel();
}

void MinerSettingsModel::setTask(std::shared_ptr<MinersTaskBase> task) {
    // The same task object recomputes nothing.
    if (task == _task) return;
    _task = std::move(task);
    computeErrors();
    if (!_rows.empty()) emit dataChanged(index(0), index(rowCount() - 1));
}

void MinerSettingsModel::computeErrors() {
    // Resizes to the row count with every entry empty, so _errors always indexes like _rows.
    _errors.assign(_rows.size(), std::nullopt);
    if (!_task) return;
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        const std::exception_ptr error = _task->getErrorForIp(_rows[i]->ip());
        // Example: a task named "Reboot" whose error text is "timeout" gives "Reboot: timeout".
        if (error) _errors[i] = RowError{_task->name() + QStringLiteral(": ") + errorText(error), isSkip(error)};
    }
}

std::shared_ptr<Miner> MinerSettingsModel::minerAt(int row) const {
    if (row < 0 || row >= rowCount()) return nullptr;
    return _rows[static_cast<std::size_t>(row)];
}

int MinerSettingsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant MinerSettingsModel::data(const QModelIndex& index, int role) const {
    // Rejects indexes of other models, out-of-range rows and child indexes.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const std::size_t row = static_cast<std::size_t>(index.row());
    const Miner& miner = *_rows[row];
    switch (role) {
        case Qt::DisplayRole:
            return rowLine(miner);
        case Qt::AccessibleTextRole: {
            // What the row shows, its error line included.
            QStringList lines{rowLine(miner)};
            if (const QString preset = overclockToString(miner); !preset.isEmpty()) lines << preset;
            if (_errors[row]) lines << _errors[row]->text;
            return lines.join(QLatin1Char('\n'));
        }
        case Qt::CheckStateRole: {
            bool ticked = false;
            if (_selection) {
                auto it = _selection->find(&miner);
                // A miner missing from the map or mapped to false is unticked. Lookup is by the
                // Miner object's address, so the map must key the same objects as the rows.
                ticked = it != _selection->end() && it->second;
            }
            return ticked ? Qt::Checked : Qt::Unchecked;
        }
        case PresetRole:
            return overclockToString(miner);
        case ErrorTextRole:
            return _errors[row] ? _errors[row]->text : QString();
        case ErrorIsSkipRole:
            return _errors[row] ? _errors[row]->skip : false;
        case CanCloneRole:
            // True exactly when quorrelSettings finds cached settings for the miner.
            return MinerGroupState::quorrelSettings(miner) != nullptr;
        default:
            return {};
    }
}

bool MinerSettingsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the tick can be written.
    if (role != Qt::CheckStateRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) return false;
    // An absent value counts as unticked.
    const bool ticked = value.isValid() && value.value<Qt::CheckState>() == Qt::Checked;
    // The tick is not stored here; the action is expected to update the selection, which data()
    // then reads after dataChanged. With no action set, the tick stays but the call still returns
    // true.
    if (_onSelection) _onSelection(*_rows[static_cast<std::size_t>(index.row())], ticked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags MinerSettingsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

QString MinerSettingsModel::rowLine(const Miner& miner) {
    return miner.ip() + QStringLiteral(" | Install type: ") + settingText(miner, MinerFieldEnum::installType) +
           QStringLiteral(" | Platform: ") + settingText(miner, MinerFieldEnum::platform) + QStringLiteral(" | fw: ") +
           settingText(miner, MinerFieldEnum::firmware);
}

QString MinerSettingsModel::overclockToString(const Miner& miner) {
    const std::optional<QString> preset = MinerGroupState::presetOf(miner);
    if (!preset) return {};
    // Each step yields null when a level is missing, so globals may be null. Example: preset "eco"
    // with volt 900 and no freq gives "Preset: eco, volt: 900, freq: null".
    const auto* globals = child(child(child(MinerGroupState::quorrelSettings(miner), "miner"), "overclock"), "globals");
    return QStringLiteral("Preset: ") + *preset + QStringLiteral(", volt: ") + numberText(child(globals, "volt")) +
           QStringLiteral(", freq: ") + numberText(child(globals, "freq"));
}
