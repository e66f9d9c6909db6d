/*
 * Keeps one function-local static set of install inputs; a reset assigns fresh defaults.
 */
#include "toolkit/view/install_firmware/remembered_install_values.h"

RememberedInstallValues& RememberedInstallValues::current() {
    static RememberedInstallValues values;
    return values;
}

void RememberedInstallValues::resetForTesting() { current() = RememberedInstallValues(); }
