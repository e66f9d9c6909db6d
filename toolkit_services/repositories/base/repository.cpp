/*
 * Resolves the four timeouts from the settings list at construction and again on each
 * setTimeoutSettings. The getters therefore return stored values and never look anything up. The
 * stored list and the resolved values always match after either call.
 */
#include "toolkit_services/repositories/base/repository.h"

#include "toolkit_services/extensions/network_timeout_iterator_extension.h"

Repository::Repository(TimeoutList timeouts) : _timeouts(std::move(timeouts)) { resolve(); }

void Repository::setTimeoutSettings(TimeoutList timeouts) {
    _timeouts = std::move(timeouts);
    resolve();
}

void Repository::resolve() {
    _connectTimeout = getDurationFromSettingsList(_timeouts, &NetworkTimeoutSettings::updateConnection);
    _sendTimeout = getDurationFromSettingsList(_timeouts, &NetworkTimeoutSettings::send);
    _receiveTimeout = getDurationFromSettingsList(_timeouts, &NetworkTimeoutSettings::receive);
    _longTimeout = getDurationFromSettingsList(_timeouts, &NetworkTimeoutSettings::sendFile);
}
