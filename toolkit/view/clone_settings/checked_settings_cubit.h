#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "toolkit/bloc/cubit.h"
#include "toolkit/view/blind_cloning/checked_map_root.h"

// The ticks of the clone page's settings tree, every entry ticked at the
// start. Each toggle publishes a new root over the same nodes. Main thread only.
class CheckedSettingsCubit : public Cubit<CheckedMapRoot> {
public:
    // Throws what CheckedMapRoot throws for a map that is not cloneable.
    explicit CheckedSettingsCubit(const nlohmann::ordered_json& settings) : Cubit(CheckedMapRoot(settings)) {}

    void switchField(const CheckedMapRoot::Path& path, const std::string& key) {
        CheckedMapRoot next = state().clone();
        next.switchField(path, key);
        publish(std::move(next));
    }
};
