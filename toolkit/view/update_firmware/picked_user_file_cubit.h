#pragma once

#include <optional>

#include "toolkit/bloc/cubit.h"
#include "toolkit/view/update_firmware/picked_user_file.h"

// The update page's picked file, none at first.
class PickedUserFileCubit : public Cubit<std::optional<PickedUserFile>> {
public:
    PickedUserFileCubit() : Cubit(std::nullopt) {}

    void set(std::optional<PickedUserFile> file) { publish(std::move(file)); }
};
