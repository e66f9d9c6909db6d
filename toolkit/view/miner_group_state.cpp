/*
 * Builds and queries the configure page's selection state. initial() scans the miners once,
 * collecting each filter's options in first-seen order, ticking every miner in a fresh shared map
 * and presetting any filter whose options hold a single value. copyWith() and clear() return
 * copies that keep pointing at the same tick map, so a tick made through one state shows in all.
 * passesFilters() reads field display texts at call time, and filteredMiners() and
 * selectedFilteredMiners() walk `miners` in order through it. The profile filter looks into the
 * cached QuorrelOS settings through presetOf().
 */
#include "toolkit/view/miner_group_state.h"

#include <QSet>

#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/models/miners/implementations/quorrel.h"

namespace {

// Distinct values in the order they first appear, after the empty option.
class OptionCollector {
public:
    // The leading nullopt is the "any value" option, so a collector that is never fed still yields
    // one entry and onlyValue() then gives none.
    OptionCollector() { _options.push_back(std::nullopt); }

    // Duplicates are dropped by the set; adds of "A", "B", "A" give [none, "A", "B"].
    void add(const QString& value) {
        if (_seen.contains(value)) return;
        _seen.insert(value);
        _options.emplace_back(value);
    }

    // Moves the list out, so each collector is taken once.
    MinerGroupState::Options take() { return std::move(_options); }

private:
    MinerGroupState::Options _options;
    QSet<QString> _seen;
};

QString fieldText(const Miner& miner, MinerFieldEnum field) { return miner.description(field).displayValue(); }

// The only value of options that hold exactly one besides the empty option.
MinerGroupState::Option onlyValue(const MinerGroupState::Options& options) {
    // Two entries mean the empty option plus exactly one value; if every miner shows firmware "X",
    // the options are [none, "X"] and the filter starts on "X". With no value or with several it
    // starts on any.
    if (options.size() == 2) return options[1];
    return std::nullopt;
}

bool fieldPasses(const MinerGroupState::Option& filter, const Miner& miner, MinerFieldEnum field) {
    return !filter || fieldText(miner, field) == *filter;
}

}  // namespace

MinerGroupState MinerGroupState::initial(std::vector<std::shared_ptr<Miner>> miners) {
    OptionCollector types, installs, platforms, firmwares, profiles, statuses;
    auto selection = std::make_shared<Selection>();
    selection->reserve(miners.size());
    for (const auto& miner : miners) {
        types.add(fieldText(*miner, MinerFieldEnum::model));
        installs.add(fieldText(*miner, MinerFieldEnum::installType));
        platforms.add(fieldText(*miner, MinerFieldEnum::platform));
        firmwares.add(fieldText(*miner, MinerFieldEnum::firmware));
        statuses.add(fieldText(*miner, MinerFieldEnum::minerStatus));
        // Only QuorrelOS miners add profile options, and each adds "Not set" even when it has a
        // preset, so one QuorrelOS miner with preset "P" gives [none, "Not set", "P"] and no
        // preset filter.
        if (isQuorrel(*miner)) {
            profiles.add(notSetProfile());
            if (auto preset = presetOf(*miner)) profiles.add(*preset);
        }
        (*selection)[miner.get()] = true;
    }

    MinerGroupState state;
    state.miners = std::move(miners);
    state.selectedMiners = std::move(selection);
    state.minerTypes = types.take();
    state.installTypes = installs.take();
    state.platforms = platforms.take();
    state.fwVersions = firmwares.take();
    state.profiles = profiles.take();
    state.statuses = statuses.take();
    state.minerTypeFilter = onlyValue(state.minerTypes);
    state.installTypeFilter = onlyValue(state.installTypes);
    state.platformFilter = onlyValue(state.platforms);
    state.fwVersionFilter = onlyValue(state.fwVersions);
    state.profileFilter = onlyValue(state.profiles);
    state.statusFilter = onlyValue(state.statuses);
    return state;
}

MinerGroupState MinerGroupState::copyWith(Changes changes) const {
    MinerGroupState copy = *this;
    // An omitted change (null or nullopt) keeps the current field, which is why filters are reset
    // only through clear().
    if (changes.selectedMiners) copy.selectedMiners = std::move(changes.selectedMiners);
    if (changes.minerTypeFilter) copy.minerTypeFilter = std::move(changes.minerTypeFilter);
    if (changes.installTypeFilter) copy.installTypeFilter = std::move(changes.installTypeFilter);
    if (changes.platformFilter) copy.platformFilter = std::move(changes.platformFilter);
    if (changes.fwVersionFilter) copy.fwVersionFilter = std::move(changes.fwVersionFilter);
    if (changes.profileFilter) copy.profileFilter = std::move(changes.profileFilter);
    if (changes.statusFilter) copy.statusFilter = std::move(changes.statusFilter);
    return copy;
}

MinerGroupState MinerGroupState::clear(Clear flags) const {
    MinerGroupState copy = *this;
    if (flags.clearMinerTypeFilter) copy.minerTypeFilter.reset();
    if (flags.clearInstallTypeFilter) copy.installTypeFilter.reset();
    if (flags.clearPlatformFilter) copy.platformFilter.reset();
    if (flags.clearFwVersionFilter) copy.fwVersionFilter.reset();
    if (flags.clearProfileFilter) copy.profileFilter.reset();
    if (flags.clearStatusFilter) copy.statusFilter.reset();
    return copy;
}

bool MinerGroupState::isSelected(const Miner& miner) const {
    // Both a missing map and a miner absent from the map count as unticked.
    if (!selectedMiners) return false;
    auto it = selectedMiners->find(&miner);
    return it != selectedMiners->end() && it->second;
}

bool MinerGroupState::passesFilters(const Miner& miner) const {
    if (!fieldPasses(minerTypeFilter, miner, MinerFieldEnum::model) ||
        !fieldPasses(installTypeFilter, miner, MinerFieldEnum::installType) ||
        !fieldPasses(platformFilter, miner, MinerFieldEnum::platform) ||
        !fieldPasses(fwVersionFilter, miner, MinerFieldEnum::firmware) ||
        !fieldPasses(statusFilter, miner, MinerFieldEnum::minerStatus)) {
        return false;
    }
    // The profile filter is checked last; once it is set, every non-QuorrelOS miner fails.
    if (!profileFilter) return true;
    if (!isQuorrel(miner)) return false;
    const std::optional<QString> preset = presetOf(miner);
    // "Not set" matches a miner without a preset or with preset "disabled" in any case, such as
    // "Disabled".
    if (*profileFilter == notSetProfile()) {
        return !preset || preset->compare(QLatin1String("disabled"), Qt::CaseInsensitive) == 0;
    }
    // A miner without a preset never equals a chosen preset here.
    return preset == *profileFilter;
}

std::vector<std::shared_ptr<Miner>> MinerGroupState::filteredMiners() const {
    std::vector<std::shared_ptr<Miner>> out;
    out.reserve(miners.size());
    for (const auto& miner : miners) {
        if (passesFilters(*miner)) out.push_back(miner);
    }
    return out;
}

std::vector<std::shared_ptr<Miner>> MinerGroupState::selectedFilteredMiners() const {
    std::vector<std::shared_ptr<Miner>> out;
    for (const auto& miner : miners) {
        if (isSelected(*miner) && passesFilters(*miner)) out.push_back(miner);
    }
    return out;
}

// Family is decided by the dynamic type, not by any field text.
bool MinerGroupState::isQuorrel(const Miner& miner) { return dynamic_cast<const Quorrel*>(&miner) != nullptr; }

const nlohmann::ordered_json* MinerGroupState::quorrelSettings(const Miner& miner) {
    const auto* quorrel = dynamic_cast<const Quorrel*>(&miner);
    // No settings yet, or another family, gives null.
    if (quorrel == nullptr || !quorrel->settings()) return nullptr;
    return &*quorrel->settings();
}

std::optional<QString> MinerGroupState::presetOf(const Miner& miner) {
    const nlohmann::ordered_json* node = quorrelSettings(miner);
    // Walks one key per step and stops at the first node that is not an object or lacks the key;
    // {"miner":{"overclock":{"preset":"eco"}}} gives "eco", while {"miner":{"overclock":5}} gives
    // none.
    for (const char* key : {"miner", "overclock", "preset"}) {
        if (node == nullptr || !node->is_object()) return std::nullopt;
        auto it = node->find(key);
        node = it != node->end() ? &*it : nullptr;
    }
    if (node == nullptr || !node->is_string()) return std::nullopt;
    return QString::fromStdString(node->get<std::string>());
}
