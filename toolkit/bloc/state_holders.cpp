/*
 * Creates each of the four cubits the first time its accessor is called and returns that same
 * shared instance on every later call. The store and dialog handles given to the constructor are
 * passed to the cubits that take them.
 */
#include "toolkit/bloc/state_holders.h"

StateHolders::StateHolders(std::shared_ptr<KeyValueStore> store, std::shared_ptr<FileDialogs> dialogs)
    : _store(std::move(store)), _dialogs(std::move(dialogs)) {}

std::shared_ptr<MinersCubit> StateHolders::miners() {
    if (!_miners) _miners = std::make_shared<MinersCubit>();
    return _miners;
}

std::shared_ptr<NetworkRangesCubit> StateHolders::networkRanges() {
    // Only the network-ranges cubit gets the dialogs. With the default constructor argument, that
    // pointer is null.
    if (!_networkRanges) _networkRanges = std::make_shared<NetworkRangesCubit>(_dialogs, _store);
    return _networkRanges;
}

std::shared_ptr<SettingsCubit> StateHolders::settings() {
    if (!_settings) _settings = std::make_shared<SettingsCubit>(_store);
    return _settings;
}

std::shared_ptr<MinerListSettingsCubit> StateHolders::minerListSettings() {
    if (!_minerListSettings) _minerListSettings = std::make_shared<MinerListSettingsCubit>(_store);
    return _minerListSettings;
}
