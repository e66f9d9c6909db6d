/*
 * Keeps the miner selection and filters of one page and publishes a new MinerGroupState on each
 * change. Ticks are written in place into the map that selectedMiners points to; an unchanged
 * copyWith({}) is then published so listeners see them. Filters go through copyWith with the new
 * text, or through clear() with the matching flag when the value is none.
 */
#include "toolkit/view/select_miners_cubit.h"

#include "toolkit_services/models/miners/base/miner.h"

SelectedMinersCubit::SelectedMinersCubit(std::vector<std::shared_ptr<Miner>> miners)
    : Cubit(MinerGroupState::initial(std::move(miners))) {}

void SelectedMinersCubit::changeMinerSelection(const Miner& miner, bool ticked) {
    // The map is keyed by miner address and is changed through the current state, so no new map is
    // built.
    auto& selection = *state().selectedMiners;
    auto it = selection.find(&miner);
    // A miner missing from the map is ignored and nothing is published.
    if (it == selection.end()) return;
    it->second = ticked;
    publish(state().copyWith({}));
}

void SelectedMinersCubit::changeMinerGroupSelection(bool ticked) {
    auto& selection = *state().selectedMiners;
    // operator[] adds an entry for any page miner not yet in the map.
    for (const auto& miner : state().miners) selection[miner.get()] = ticked;
    publish(state().copyWith({}));
}

void SelectedMinersCubit::refresh() { publish(state().copyWith({})); }

void SelectedMinersCubit::setMinerTypeFilter(std::optional<QString> value) {
    // An engaged value sets the filter even when its text is empty; only none clears it.
    publish(value ? state().copyWith({.minerTypeFilter = std::move(value)})
                  : state().clear({.clearMinerTypeFilter = true}));
}

void SelectedMinersCubit::setInstallTypeFilter(std::optional<QString> value) {
    publish(value ? state().copyWith({.installTypeFilter = std::move(value)})
                  : state().clear({.clearInstallTypeFilter = true}));
}

void SelectedMinersCubit::setPlatformFilter(std::optional<QString> value) {
    publish(value ? state().copyWith({.platformFilter = std::move(value)})
                  : state().clear({.clearPlatformFilter = true}));
}

void SelectedMinersCubit::setFirmwareFilter(std::optional<QString> value) {
    publish(value ? state().copyWith({.fwVersionFilter = std::move(value)})
                  : state().clear({.clearFwVersionFilter = true}));
}

void SelectedMinersCubit::setProfileFilter(std::optional<QString> value) {
    publish(value ? state().copyWith({.profileFilter = std::move(value)})
                  : state().clear({.clearProfileFilter = true}));
}

void SelectedMinersCubit::setStatusFilter(std::optional<QString> value) {
    publish(value ? state().copyWith({.statusFilter = std::move(value)})
                  : state().clear({.clearStatusFilter = true}));
}
