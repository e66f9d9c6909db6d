/*
 * Drives a miner running the family's own firmware: it reads summary, status and info through its
 * repository, keeps the last good answer of each and derives every reading from those held
 * records. Readings taken from the settings map (host, pools, presets, hotel fee) are worked out
 * once by _storeSettingsReadings after each change of that map. _refresh starts its reads together
 * and stores status and info before the summary, so hashrate normalisation uses the unit reported
 * in the same refresh; it then reads settings and layout when forced or when an unlocked miner has
 * none. Accepted writes are folded into the held settings so later writes build on them. Each
 * coroutine first takes a shared_ptr to the miner, which keeps it alive across awaited requests.
 */
#include "toolkit_services/models/miners/implementations/quorrel.h"

#include <cmath>
#include <limits>

#include "toolkit_services/dto/miner/quorrel/settings/antminer_config_miner_hotel_fee_dto.h"
#include "toolkit_services/dto/miner/quorrel/settings/antminer_config_password_dto.h"
#include "toolkit_services/dto/miner/quorrel/settings/antminer_input_config_dto.h"
#include "toolkit_services/dto/miner/quorrel/settings/antminer_miner_config_dto.h"
#include "toolkit_services/dto/miner/quorrel/settings/antminer_miner_config_pool_dto.h"
#include "toolkit_services/exceptions/api_exception.h"
#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/exceptions/unlock_refused_exception.h"
#include "toolkit_services/services/notification_service/notification_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "toolkit_services/util/detach.h"

using nlohmann::ordered_json;

namespace {

// Builds the two-entry list [range timeouts, application timeouts]; the constructor and every
// settings change both build it here, so the order stays the same.
Repository::TimeoutList timeoutList(const NetworkRange& range, const NetworkTimeoutSettings& appTimeouts) {
    return {range.timeouts(), appTimeouts};
}

NetworkTimeoutSettings currentTimeouts(SettingsService* service) {
    // Without a service the application defaults apply, so a miner built without settings still
    // gets timeouts.
    return service ? service->currentSettings().timeouts : AppSettings::defaults().timeouts;
}

// Null gives none, a string gives its text without quotes, and anything else gives its JSON dump,
// e.g. a numeric preset 3 becomes "3".
std::optional<QString> jsonText(const ordered_json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

// Each sent member replaces the held one; maps on both sides are merged member by member.
void mergeSentSettings(ordered_json& held, const ordered_json& sent) {
    // Only objects merge; arrays and scalars are replaced whole. Example: held
    // {"miner":{"pools":[p],"fan":1}} and sent {"miner":{"fan":2}} give
    // {"miner":{"pools":[p],"fan":2}}.
    for (const auto& [key, value] : sent.items()) {
        auto found = held.find(key);
        if (found != held.end() && found->is_object() && value.is_object()) {
            mergeSentSettings(*found, value);
        } else {
            held[key] = value;
        }
    }
}

// A missing or non-string member gives an empty string, not none, so callers see absent and empty
// alike.
QString memberText(const ordered_json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

}  // namespace

// The repository takes the address and range through the base accessors because the parameters
// have already been moved into Miner by then.
Quorrel::Quorrel(QString ip, NetworkRange networkRange, SettingsService* settingsService)
    : Miner(std::move(ip), std::move(networkRange), MinerTypeEnum::quorrel),
      _repository(this->ip(), timeoutList(this->networkRange(), currentTimeouts(settingsService))) {
    // Without a service no listener is registered, and the timeouts stay as built for the whole
    // life of the object.
    if (settingsService) {
        // The subscription is a member: it ends with this object at the latest.
        _settingsSubscription =
            settingsService->settings().listen([this](const AppSettings& settings) { _settingsListener(settings); });
    }
}

Quorrel::~Quorrel() = default;

// shared_from_this requires the object to be owned by a std::shared_ptr; otherwise it throws
// std::bad_weak_ptr.
std::shared_ptr<Quorrel> Quorrel::self() { return std::static_pointer_cast<Quorrel>(shared_from_this()); }

void Quorrel::_settingsListener(const AppSettings& settings) {
    // Only the application part changes; the range's timeouts are taken again from the held range.
    _repository.setTimeoutSettings(timeoutList(networkRange(), settings.timeouts));
}

// Coroutines already running hold their own shared_ptr, so they still finish after this.
void Quorrel::dispose() { _settingsSubscription.cancel(); }

QuorrelRepository::Headers Quorrel::_requestHeaders() const {
    // Without an auth header (never unlocked, or the token request failed) requests go without
    // extra headers.
    if (!_authHeader) return std::nullopt;
    return std::vector<std::pair<QByteArray, QByteArray>>{
        {_authHeader->header.first.toUtf8(), _authHeader->header.second.toUtf8()}};
}

// Walks the keys in order, e.g. {"miner","pools"}; it gives null when no settings are held, when a
// step is not an object or when a key is missing.
const ordered_json* Quorrel::_settingsPath(std::initializer_list<const char*> keys) const {
    if (!_settings) return nullptr;
    const ordered_json* node = &*_settings;
    for (const char* key : keys) {
        if (!node->is_object()) return nullptr;
        auto it = node->find(key);
        if (it == node->end()) return nullptr;
        node = &*it;
    }
    return node;
}

// ---- readings

bool Quorrel::unlocked() const { return _status && _status->unlocked; }

std::optional<QString> Quorrel::model() const {
    // The info record wins; the summary's miner type is used only before any info has been read.
    if (_info) return _info->miner;
    if (_summary) return _summary->minerType;
    return std::nullopt;
}

std::optional<QString> Quorrel::host() const { return _settingsHost; }

std::optional<std::chrono::seconds> Quorrel::uptime() const {
    if (!_summary) return std::nullopt;
    return _summary->minerStatus.minerStateTime;
}

std::optional<double> Quorrel::hashrate() const { return _summary ? _summary->hrAverage : std::nullopt; }

std::optional<HrMeasureEnum> Quorrel::hashrateMeasure() const {
    return _summary ? _summary->normalizedHrMeasure : std::nullopt;
}

std::optional<QString> Quorrel::platform() const { return _info ? _info->platform : std::nullopt; }

std::optional<QString> Quorrel::installType() const { return _info ? _info->installType : std::nullopt; }

std::optional<QString> Quorrel::firmware() const {
    if (!_info) return std::nullopt;
    return _info->fwVersion;
}

std::optional<int64_t> Quorrel::power() const {
    if (!_summary) return std::nullopt;
    if (_summary->powerConsumption) return _summary->powerConsumption;
    if (!_summary->powerUsage) return std::nullopt;
    const double usage = std::trunc(*_summary->powerUsage);
    // Out-of-range device values give no reading instead of undefined behaviour.
    if (!std::isfinite(usage) || usage < -9.2e18 || usage > 9.2e18) return std::nullopt;
    return static_cast<int64_t>(usage);
}

std::optional<TempRangeDto> Quorrel::chipTemp() const {
    if (!_summary) return std::nullopt;
    return _summary->chipTemp;
}

std::optional<TempRangeDto> Quorrel::boardTemp() const {
    if (!_summary) return std::nullopt;
    return _summary->pcbTemp;
}

std::optional<std::vector<FanDto>> Quorrel::fanSpeed() const {
    // Only each fan's rpm is kept; a summary without a fan list gives none rather than an empty
    // list.
    if (!_summary || !_summary->cooling.fans) return std::nullopt;
    std::vector<FanDto> fans;
    for (const auto& fan : *_summary->cooling.fans) fans.emplace_back(fan.rpm);
    return fans;
}

std::optional<std::vector<MinerPool>> Quorrel::pools() const {
    // Pools from the settings win. The summary fallback keeps only entries that pass isUserPool
    // and turns a missing password into an empty string.
    if (_settingsPools) return _settingsPools;
    if (!_summary) return std::nullopt;
    std::vector<MinerPool> pools;
    for (const auto& pool : _summary->pools) {
        if (pool.isUserPool()) pools.push_back(MinerPool{pool.url, pool.user, pool.pass.value_or(QString())});
    }
    return pools;
}

std::optional<std::vector<ChainStateEnum>> Quorrel::chainState() const {
    if (!_summary) return std::nullopt;
    std::vector<ChainStateEnum> states;
    for (const auto& chain : _summary->chains) states.push_back(chain.status.state);
    return states;
}

std::optional<MinerStateEnum> Quorrel::minerStatus() const {
    if (!_status) return std::nullopt;
    return _status->minerState;
}

std::optional<QString> Quorrel::minerPreset() const { return _settingsPreset; }

std::optional<QString> Quorrel::topPreset() const { return _settingsTopPreset; }

std::optional<MinerHotelFee> Quorrel::hotelFee() const {
    // Settings win; the fallback takes the first summary pool marked as hotel fee, with its other
    // two fields fixed at 0.0 and true.
    if (_settingsHotelFee) return _settingsHotelFee;
    if (!_summary) return std::nullopt;
    for (const auto& pool : _summary->pools) {
        if (pool.isHotelFee()) return MinerHotelFee{pool.url, pool.user, 0.0, true};
    }
    return std::nullopt;
}

QString Quorrel::toString() const { return ip() + QStringLiteral(" | ") + model().value_or(QStringLiteral("null")); }

// ---- reads

void Quorrel::_storeSummary(const std::optional<AntminerSummaryDto>& reply) {
    // A failed read keeps the previous summary and counts the failure; the next good read resets
    // the count to 0.
    if (!reply || !reply->miner) {
        ++failedUpdates;
        return;
    }
    QuorrelMinerSummaryDto summary = *reply->miner;
    // Before any info record has been read, tHs is assumed as the device's unit.
    summary.normalizeHashrateValue(_info ? _info->hrMeasure : HrMeasureEnum::tHs);
    _summary = std::move(summary);
    failedUpdates = 0;
}

// The base-class entry point never asks for a status read.
QCoro::Task<void> Quorrel::updateStatisticsInfo(bool force) { return updateStatisticsInfo(force, false); }

QCoro::Task<void> Quorrel::updateStatisticsInfo(bool force, bool updateStatus) {
    auto keepAlive = self();
    co_await _refresh(force, updateStatus);
}

namespace {

// The status read, its failure kept instead of raised.
QCoro::Task<Quorrel::StatusRead> readStatus(QCoro::Task<AntminerStatusDto> read) {
    // Any exception is kept in failure instead of raised, so _refresh can await it without
    // throwing and unlock can inspect why the read failed.
    Quorrel::StatusRead out;
    try {
        out.record = co_await std::move(read);
    } catch (...) {
        out.failure = std::current_exception();
    }
    co_return out;
}

}  // namespace

QCoro::Task<Quorrel::StatusRead> Quorrel::_refresh(bool force, bool updateStatus) {
    auto keepAlive = self();
    const auto headers = _requestHeaders();
    // Started together, awaited together.
    auto summaryRead = _repository.summary(headers);
    std::optional<QCoro::Task<StatusRead>> statusRead;
    if (force || updateStatus) statusRead.emplace(readStatus(_repository.checkedStatus(headers)));
    std::optional<QCoro::Task<std::optional<AntminerInfoDto>>> infoRead;
    if (force) infoRead.emplace(_repository.info(headers));

    // Awaited in a fixed order: summary, then status, then info.
    const auto summaryReply = co_await std::move(summaryRead);
    StatusRead newStatus;
    if (statusRead) newStatus = co_await std::move(*statusRead);
    std::optional<AntminerInfoDto> newInfo;
    if (infoRead) newInfo = co_await std::move(*infoRead);

    // A failed status or info read keeps the previous record.
    if (newStatus.record) _status = newStatus.record;
    if (newInfo) _info = std::move(newInfo);
    // Normalised after the info of this same refresh is stored, so the unit
    // the device reports now is the one applied.
    _storeSummary(summaryReply);

    // A quick refresh stops here unless the miner is unlocked and holds no settings; e.g.
    // force=false, unlocked, no settings goes on to the settings read.
    if (!force && !(unlocked() && !_settings)) co_return newStatus;
    // With no notificator the settings read is awaited inside this refresh; otherwise the refresh
    // returns without waiting for it.
    if (!NotificationService::instance().hasNotificator()) {
        co_await updateSettingsInfo();
    } else {
        // Window mode: let it run on; it never raises.
        detach(updateSettingsInfo(), QStringLiteral("Settings read of ") + ip());
    }
    co_return newStatus;
}

QCoro::Task<void> Quorrel::updateSettingsInfo() {
    auto keepAlive = self();
    // Unlocked is judged from the held status, which may date from an earlier refresh.
    if (!unlocked()) co_return;
    co_await _readSettings();
}

QCoro::Task<void> Quorrel::_readSettings() {
    auto keepAlive = self();
    const auto headers = _requestHeaders();
    // A failed read stores none, clearing older settings, and the readings are recomputed at once
    // so none outlives the map it came from.
    _settings = co_await _repository.getSettings(headers);
    _storeSettingsReadings();
    if (!_settings) co_return;
    // The layout is asked for only when settings arrived; the held map may be replaced while this
    // request is awaited.
    const auto layout = co_await _repository.getLayout(headers);
    // Stored in whatever settings map is held by now; dropped when none is.
    if (_settings && _settings->is_object()) (*_settings)["layout"] = layout ? *layout : ordered_json(nullptr);
}

void Quorrel::_storeSettingsReadings() {
    // Each reading is reset first, so a missing or malformed member gives none rather than a stale
    // value.
    _settingsHotelFee.reset();
    if (const auto* fee = _settingsPath({"miner", "hotel_fee"}); fee && !fee->is_null()) {
        try {
            // A hotel fee that fromJson rejects with invalid_argument leaves the reading at none.
            _settingsHotelFee = AntminerConfigMinerHotelFeeDto::fromJson(*fee).toMinerHotelFee();
        } catch (const std::invalid_argument&) {
        }
    }

    _settingsHost.reset();
    if (const auto* hostname = _settingsPath({"network", "hostname"}); hostname && hostname->is_string()) {
        _settingsHost = QString::fromStdString(hostname->get<std::string>());
    }

    _settingsPools.reset();
    // Every array entry makes one slot, e.g. [{"url":"a"}, 5] gives two pools, the second all
    // empty.
    if (const auto* configured = _settingsPath({"miner", "pools"}); configured && configured->is_array()) {
        // An entry without a text member shows it as empty; the slot keeps its place.
        std::vector<MinerPool> pools;
        for (const auto& entry : *configured) {
            MinerPool pool;
            if (entry.is_object()) {
                pool.url = memberText(entry, "url");
                pool.user = memberText(entry, "user");
                pool.password = memberText(entry, "pass");
            }
            pools.push_back(std::move(pool));
        }
        _settingsPools = std::move(pools);
    }

    const auto* preset = _settingsPath({"miner", "overclock", "preset"});
    _settingsPreset = preset ? jsonText(*preset) : std::nullopt;

    _settingsTopPreset.reset();
    const auto* switcher = _settingsPath({"miner", "overclock", "preset_switcher"});
    if (switcher && switcher->is_object()) {
        auto enabled = switcher->find("enabled");
        auto top = switcher->find("top_preset");
        // The top preset counts only while "enabled" is the boolean true and "top_preset" is
        // present; a null top_preset gives none.
        if (enabled != switcher->end() && enabled->is_boolean() && enabled->get<bool>() && top != switcher->end()) {
            _settingsTopPreset = jsonText(*top);
        }
    }
}

// ---- operations

QCoro::Task<void> Quorrel::unlock(UnlockMethod method) {
    auto keepAlive = self();
    // Set before any request, so a failed attempt still counts as attempted.
    unlockAttempted = true;
    std::exception_ptr tokenFailure;
    if (method.type == UnlockTypeEnum::password) {
        try {
            // A password method without a password sends an empty string.
            const QString token = co_await _repository.unlock(method.password.value_or(QString()));
            _authHeader = AuthHeader::fromTokenString(token);
        } catch (...) {
            tokenFailure = std::current_exception();
        }
        // A failed token request drops any older header; unless it got no answer at all, the
        // status check below still decides between refused and failed.
        if (tokenFailure) {
            _authHeader.reset();
            // A device that did not answer the unlock would not answer the status either.
            if (ApiException::answerOf(tokenFailure) == ApiException::Answer::none) {
                throw AppException(QStringLiteral("Miner was not unlocked"), tokenFailure, true);
            }
        }
    } else if (method.type == UnlockTypeEnum::apiKey && method.password && !method.password->isEmpty()) {
        _authHeader = AuthHeader::apiKey(*method.password);
    } else {
        throw AppException(QStringLiteral("Not supported unlock type"), nullptr, true);
    }
    // A status read without forcing: summary and status only, plus the settings read when the now
    // unlocked miner holds none.
    const std::exception_ptr statusFailure = (co_await _refresh(false, true)).failure;
    // Only a status read now tells: the one held may be from before the unlock.
    if (!statusFailure && unlocked()) co_return;
    // Refused: the token request or the status check was refused, or the
    // status answered that the miner is locked.
    const std::exception_ptr cause = tokenFailure ? tokenFailure : statusFailure;
    // No cause means the status read succeeded but says locked. Example: a refused token request
    // gives UnlockRefusedException; a good token with a status read that fails without a refusal
    // gives AppException.
    if (!cause || ApiException::answerOf(cause) == ApiException::Answer::refusal) {
        throw UnlockRefusedException(tokenFailure, tokenFailure != nullptr);
    }
    throw AppException(QStringLiteral("Miner was not unlocked"), tokenFailure, true);
}

QCoro::Task<MinerRestartResponse> Quorrel::changePassword(QString currentPassword, QString newPassword) {
    auto keepAlive = self();
    AntminerInputConfigDto body;
    body.password = AntminerConfigPasswordDto{currentPassword, newPassword};
    // If the device rejects the change this throws before the password is recorded, so
    // takenPassword only ever holds a password the device took.
    co_await _repository.updateSettings(body.toJson(), _requestHeaders());
    _takenPassword = newPassword;
    co_await unlock(UnlockMethod::passwordMethod(newPassword));
    co_return MinerRestartResponse::none();
}

QCoro::Task<MinerRestartResponse> Quorrel::changePools(std::vector<std::optional<MinerPool>> pools) {
    auto keepAlive = self();
    bool keepsSome = false;
    // keepsSome is true when any slot is empty (nullopt), i.e. some device pool must be kept.
    for (const auto& slot : pools) keepsSome = keepsSome || !slot;
    // A slot left unchanged takes the device's pool; without the settings it
    // would be sent empty and wipe that pool, so read them first.
    if (keepsSome && !_settings) co_await _readSettings();
    if (keepsSome && !_settings) {
        throw AppException(QStringLiteral("Can not change pools. Initial miner configuration is not received"));
    }
    const auto* configured = _settingsPath({"miner", "pools"});
    std::vector<AntminerMinerConfigPoolDto> records;
    // Example: slots [A, empty, empty] with two configured pools give [A, configured[1], an empty
    // record]; a slot past the configured ones is sent empty.
    for (std::size_t i = 0; i < pools.size(); ++i) {
        if (pools[i]) {
            records.push_back(AntminerMinerConfigPoolDto::fromBaseMinerPool(*pools[i]));
        } else if (configured && configured->is_array() && i < configured->size()) {
            try {
                records.push_back(AntminerMinerConfigPoolDto::fromJson((*configured)[i]));
            } catch (const std::invalid_argument&) {
                throw AppException(QStringLiteral("Can not change pools. Pool %1 of the miner configuration is "
                                                  "not readable")
                                       .arg(i + 1));
            }
        } else {
            records.push_back(AntminerMinerConfigPoolDto{});
        }
    }
    AntminerInputConfigDto body;
    body.miner = AntminerMinerConfigDto{std::move(records)};
    ordered_json request = body.toJson();
    // A copy is taken before the request is moved away; it is stored only after the write returns
    // without throwing.
    ordered_json sent = request["miner"]["pools"];
    const auto answer = co_await _repository.updateSettings(std::move(request), _requestHeaders());
    _storeSentPools(std::move(sent));
    co_return MinerRestartResponse(answer.rebootRequired(), answer.restartRequired());
}

void Quorrel::_storeSentPools(ordered_json pools) {
    // Only the pools change in the held settings (network, layout and the rest
    // stay as read); settings never read are not made up. The next settings
    // read replaces them with what the device reports.
    if (!_settings || !_settings->is_object()) return;
    // operator[] adds "miner" as null when absent, which becomes an object; a "miner" of another
    // type is left as it is.
    ordered_json& miner = (*_settings)["miner"];
    if (miner.is_null()) miner = ordered_json::object();
    if (miner.is_object()) miner["pools"] = std::move(pools);
    _storeSettingsReadings();
}

QCoro::Task<MinerRestartResponse> Quorrel::updateSettings(ordered_json settings) {
    auto keepAlive = self();
    const auto answer = co_await _repository.updateSettings(settings, _requestHeaders());
    // Runs only after the device accepted the write; a throwing write leaves the held settings
    // untouched.
    _storeSentSettings(settings);
    co_return MinerRestartResponse(answer.rebootRequired(), answer.restartRequired());
}

void Quorrel::_storeSentSettings(const ordered_json& sent) {
    // As for pools: settings never read are not made up, and what was not
    // sent stays as read until the next settings read.
    if (!_settings || !_settings->is_object() || !sent.is_object()) return;
    mergeSentSettings(*_settings, sent);
    _storeSettingsReadings();
}

QCoro::Task<MinerRestartResponse> Quorrel::updateFirmware(QString firmwareFilePath,
                                                          std::function<void(double)> onProgress) {
    auto keepAlive = self();
    co_await _repository.updateFirmware(std::move(firmwareFilePath), _requestHeaders(), std::move(onProgress));
    // Both firmware operations report that a reboot follows.
    co_return MinerRestartResponse::withReboot();
}

QCoro::Task<MinerRestartResponse> Quorrel::removeFirmware() {
    auto keepAlive = self();
    co_await _repository.removeFirmware(_requestHeaders());
    co_return MinerRestartResponse::withReboot();
}

// Device commands like this one and those below pass the auth header held at call time and let
// repository errors propagate.
QCoro::Task<void> Quorrel::reboot() {
    auto keepAlive = self();
    co_await _repository.reboot(_requestHeaders());
}

QCoro::Task<void> Quorrel::restart() {
    auto keepAlive = self();
    co_await _repository.restart(_requestHeaders());
}

QCoro::Task<void> Quorrel::start() {
    auto keepAlive = self();
    co_await _repository.start(_requestHeaders());
}

QCoro::Task<void> Quorrel::stop() {
    auto keepAlive = self();
    co_await _repository.stop(_requestHeaders());
}

QCoro::Task<void> Quorrel::resetAutotuneProfiles() {
    auto keepAlive = self();
    co_await _repository.resetAutotuneProfiles(_requestHeaders());
}

QCoro::Task<void> Quorrel::toggleFindMiner(bool on) {
    auto keepAlive = self();
    co_await _repository.toggleFindMiner(_requestHeaders(), on);
}

// Key and description go to the repository as given, with the current auth header.
QCoro::Task<void> Quorrel::addApiKey(QString key, QString description) {
    auto keepAlive = self();
    co_await _repository.addApiKey(std::move(key), std::move(description), _requestHeaders());
}

QCoro::Task<void> Quorrel::deleteApiKey(QString key) {
    auto keepAlive = self();
    co_await _repository.deleteApiKey(std::move(key), _requestHeaders());
}
