#pragma once

#include "toolkit/bloc/cubit.h"

// Whether the unlock dialog is in API-key mode: false at the start; set()
// makes it true and nothing makes it false again.
class UseApiKeyCubit : public Cubit<bool> {
public:
    UseApiKeyCubit() : Cubit(false) {}

    void set() { publish(true); }
};
