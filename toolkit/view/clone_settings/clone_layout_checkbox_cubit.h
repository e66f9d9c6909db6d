#pragma once

#include <nlohmann/json.hpp>

#include <optional>

#include "toolkit/bloc/cubit.h"

// Whether the source miner's layout goes along with a clone: ticked at the
// start when there is a layout; without one it stays unticked. Main thread only.
class CloneLayoutCheckboxCubit : public Cubit<bool> {
public:
    explicit CloneLayoutCheckboxCubit(std::optional<nlohmann::ordered_json> layout)
        : Cubit(layout.has_value()), _layout(std::move(layout)) {}

    const std::optional<nlohmann::ordered_json>& layout() const { return _layout; }
    bool hasLayout() const { return _layout.has_value(); }

    void switchChecked() {
        if (_layout) publish(!state());
    }

private:
    std::optional<nlohmann::ordered_json> _layout;
};
