#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "toolkit/bloc/cubit.h"
#include "toolkit/view/miner_group_state.h"

class Miner;

// The selection state of one configure-miners page: created with the page
// over its miners and dropped with it. Every change publishes a new state;
// the ticks live in one map shared by all of them, so the current state
// (state()) holds a tick at once, before the page receives the publication.
class SelectedMinersCubit : public Cubit<MinerGroupState> {
public:
    explicit SelectedMinersCubit(std::vector<std::shared_ptr<Miner>> miners);

    void changeMinerSelection(const Miner& miner, bool ticked);
    // Every miner of the page, those hidden by the filters too.
    void changeMinerGroupSelection(bool ticked);
    // Publishes an unchanged copy.
    void refresh();

    // None clears the filter, a text sets it.
    void setMinerTypeFilter(std::optional<QString> value);
    void setInstallTypeFilter(std::optional<QString> value);
    void setPlatformFilter(std::optional<QString> value);
    void setFirmwareFilter(std::optional<QString> value);
    void setProfileFilter(std::optional<QString> value);
    void setStatusFilter(std::optional<QString> value);
};
