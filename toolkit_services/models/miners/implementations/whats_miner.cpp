/*
 * Drives one miner through two channels. A web repository logs in for a session cookie and reads
 * the status, overview and pools pages; a cgminer repository reads the quick summary. Timeouts and
 * unlock settings come from the range first and the application second, and a settings
 * subscription re-applies both whenever settings change. Forced refreshes log in, read status and
 * overview, and start a detached pools page read; restart, reboot and changePools wait on that
 * read's completer for the form token. A generation counter, bumped by each pools change, lets a
 * late background read drop its stale page.
 */
#include "toolkit_services/models/miners/implementations/whats_miner.h"

#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "toolkit_services/util/detach.h"

namespace {

// Without a service the built-in defaults serve, so a miner built with no settings service still
// gets timeouts and unlock settings.
const AppSettings& appSettings(SettingsService* service) {
    return service ? service->currentSettings() : AppSettings::defaults();
}

// Pairs the range's own optional timeouts with the application's, in that order.
Repository::TimeoutList whatsMinerTimeouts(const NetworkRange& range, const NetworkTimeoutSettings& appTimeouts) {
    return {range.timeouts(), appTimeouts};
}

// The range's unlock settings win whole when present; otherwise the application's apply, which may
// themselves be absent.
std::optional<UnlockSettings> unlockFrom(const NetworkRange& range, const AppSettings& settings) {
    return range.unlock() ? range.unlock() : settings.unlock;
}

// Picks the whatsMiner entry of the per-type unlock map; nullopt when the settings or that entry
// are absent.
std::optional<UnlockMethod> whatsMinerMethod(const std::optional<UnlockSettings>& settings) {
    if (!settings) return std::nullopt;
    const auto it = settings->minersUnlock.find(MinerTypeEnum::whatsMiner);
    if (it == settings->minersUnlock.end()) return std::nullopt;
    return it->second;
}

}  // namespace

// The initializers call this->ip() and this->networkRange() because the parameters have already
// been moved into Miner. Both repositories get merged timeouts at once, so requests have timeouts
// even without a settings service.
WhatsMiner::WhatsMiner(QString ip, NetworkRange networkRange, SettingsService* settingsService)
    : Miner(std::move(ip), std::move(networkRange), MinerTypeEnum::whatsMiner),
      _webRepository(this->ip(), whatsMinerTimeouts(this->networkRange(), appSettings(settingsService).timeouts)),
      _cgminerRepository(this->ip(), whatsMinerTimeouts(this->networkRange(), appSettings(settingsService).timeouts)),
      _unlockSettings(unlockFrom(this->networkRange(), appSettings(settingsService))) {
    // The listener captures a raw this pointer; dispose cancels it.
    if (settingsService) {
        // The subject hands the current settings to its first listener at once.
        _settingsSubscription =
            settingsService->settings().listen([this](const AppSettings& settings) { _settingsListener(settings); });
    }
}

WhatsMiner::~WhatsMiner() = default;

// Requires the miner to be owned by a shared_ptr. Each coroutine keeps the result so the miner
// outlives its suspensions.
std::shared_ptr<WhatsMiner> WhatsMiner::self() { return std::static_pointer_cast<WhatsMiner>(shared_from_this()); }

// Same precedence as the constructor: the range's timeouts and unlock settings ahead of the new
// application settings.
void WhatsMiner::_settingsListener(const AppSettings& settings) {
    _webRepository.setTimeoutSettings(whatsMinerTimeouts(networkRange(), settings.timeouts));
    _cgminerRepository.setTimeoutSettings(whatsMinerTimeouts(networkRange(), settings.timeouts));
    _unlockSettings = unlockFrom(networkRange(), settings);
}

// Only the subscription is cancelled; a running pools read holds its own shared pointer and runs
// to its end.
void WhatsMiner::dispose() { _settingsSubscription.cancel(); }

// With no cookie, requests go without headers; otherwise one cookie header carries the stored
// value as UTF-8.
WhatsMinerRepository::Headers WhatsMiner::_requestHeaders() const {
    if (!_cookie) return {};
    return {{QByteArrayLiteral("cookie"), _cookie->toUtf8()}};
}

// Each field falls back separately. For example, a configured method with a password but no login
// yields the built-in login with the configured password. A missing login becomes an empty string,
// while the password stays optional.
std::pair<QString, std::optional<QString>> WhatsMiner::loginCredentials() const {
    const auto method = whatsMinerMethod(_unlockSettings);
    const auto builtIn = whatsMinerMethod(UnlockSettings::defaults());
    std::optional<QString> login = method && method->login ? method->login : (builtIn ? builtIn->login : std::nullopt);
    std::optional<QString> password =
        method && method->password ? method->password : (builtIn ? builtIn->password : std::nullopt);
    return {login.value_or(QString()), password};
}

// ---- session and reads

QCoro::Task<void> WhatsMiner::_ensureSessionInitialized() {
    // The attempt is marked even when a cookie is already held or the login fails. A held cookie
    // is reused without checking it; in this class only reboot clears it.
    const auto keep = self();
    unlockAttempted = true;
    if (_cookie) co_return;
    const auto [login, password] = loginCredentials();
    // A nullopt result leaves the cookie unset, and callers go on with empty headers.
    const auto cookies = co_await _webRepository.getSession(login, password);
    if (!cookies) co_return;
    // The first returned value containing sysauth is stored whole as the cookie; if none matches,
    // the miner stays locked.
    for (const QByteArray& value : *cookies) {
        if (value.contains("sysauth")) {
            _cookie = QString::fromUtf8(value);
            co_return;
        }
    }
}

QCoro::Task<void> WhatsMiner::updateStatisticsInfo(bool force) {
    const auto keep = self();
    if (force) {
        co_await _updateWhatsMinerStats();
    } else {
        co_await _updateCgminerSummary();
    }
}

QCoro::Task<void> WhatsMiner::_updateCgminerSummary() {
    const auto keep = self();
    const std::optional<CgminerSummaryDto> summary = co_await _cgminerRepository.summary();
    // Merges into the held summary so fields missing from this reply keep their last values; the
    // first success is taken whole. A failure leaves the summary as it was and adds 1 to
    // failedUpdates, while a success resets it to 0.
    if (summary) _cgminerSummary = _cgminerSummary ? _cgminerSummary->copyNonNullsFrom(*summary) : *summary;
    failedUpdates = summary ? 0 : failedUpdates + 1;
}

QCoro::Task<void> WhatsMiner::_updateWhatsMinerStats() {
    const auto keep = self();
    // Logs in first so the page requests carry the cookie.
    co_await _ensureSessionInitialized();
    const auto headers = _requestHeaders();
    // Both requests are started before either is awaited, so the two pages load together.
    auto statusTask = _webRepository.status(headers);
    auto overviewTask = _webRepository.statusOverview(headers);
    const std::optional<WhatsMinerStats> stats = co_await statusTask;
    const std::optional<WhatsMinerStatsOverview> overview = co_await overviewTask;
    // Only the status page decides success. It resets the cgminer summary, so readings answer from
    // the web stats until the next quick refresh. A missing overview keeps the previous one and
    // does not count as a failure.
    if (stats) {
        _webStats = stats;
        _cgminerSummary.reset();
        failedUpdates = 0;
    } else {
        failedUpdates += 1;
    }
    if (overview) _overview = overview;
    // Started only while no page is held, and not awaited here.
    if (!_webPools) _startPoolsRead();
}

// Every change of the held page bumps the generation, so a background read started earlier will
// not overwrite it.
void WhatsMiner::_setPools(std::optional<WhatsMinerPools> pools) {
    _webPools = std::move(pools);
    ++_poolsGeneration;
}

void WhatsMiner::_startPoolsRead() {
    // At most one read runs; later callers await the same completer.
    if (_poolsReading) return;
    auto done = std::make_shared<Completer<void>>();
    _poolsReading = done;
    // Runs to its end on its own; the operations that need the page await `done`.
    detach(_readPools(self(), std::move(done), _poolsGeneration, _requestHeaders()),
           QStringLiteral("Pools page read of ") + ip());
}

// Static and handed its own shared pointer, so the miner stays alive after the detaching caller
// has returned. The page is kept only if the generation is unchanged and no page arrived
// meanwhile. For example, a read started at generation 3 drops its page if a reboot has since made
// it 4.
QCoro::Task<void> WhatsMiner::_readPools(std::shared_ptr<WhatsMiner> miner, std::shared_ptr<Completer<void>> done,
                                         uint64_t generation, WhatsMinerRepository::Headers headers) {
    std::optional<WhatsMinerPools> page = co_await miner->_webRepository.getPools(std::move(headers));
    // A reboot or a pool change since the start makes this page stale.
    if (miner->_poolsGeneration == generation && !miner->_webPools) miner->_webPools = std::move(page);
    // Clears the marker only while it still holds this read's completer, then completes it;
    // waiters wake whether or not the page was kept.
    if (miner->_poolsReading == done) miner->_poolsReading.reset();
    done->complete();
}

QCoro::Task<void> WhatsMiner::_awaitPoolsRead() {
    const auto keep = self();
    if (_webPools || !_poolsReading) co_return;
    // Awaits a copy, because the read resets the member when it ends.
    const auto running = _poolsReading;
    co_await running->future();
}

// ---- operations

QCoro::Task<void> WhatsMiner::restart() {
    const auto keep = self();
    // The token comes from the pools page, so a running read is awaited first; with no page
    // afterwards, the restart throws.
    co_await _awaitPoolsRead();
    if (!_webPools) throw AppException(QStringLiteral("Can not restart mining. Security token not obtained"));
    co_await _ensureSessionInitialized();
    // The login may suspend, and a reboot in that time clears the page, so the check is repeated.
    if (!_webPools) throw AppException(QStringLiteral("Can not restart mining. Security token not obtained"));
    bool restarted = false;
    // A failure of any type in the pools restart is swallowed, and the cgminer restart is tried
    // instead; failures of that second request reach the caller.
    try {
        co_await _webRepository.restartPools(_webPools->token, _requestHeaders());
        restarted = true;
    } catch (...) {
    }
    if (restarted) co_return;
    co_await _ensureSessionInitialized();
    co_await _webRepository.restartCgminer(_requestHeaders());
}

QCoro::Task<void> WhatsMiner::reboot() {
    const auto keep = self();
    co_await _ensureSessionInitialized();
    co_await _awaitPoolsRead();
    if (!_webPools) throw AppException(QStringLiteral("Can not change pools. Configuration token is not available"));
    co_await _webRepository.reboot(_webPools->token, _requestHeaders());
    // Dropping the page and the cookie makes the next forced refresh log in anew and read a fresh
    // page with a new token.
    _setPools(std::nullopt);
    _cookie.reset();
}

QCoro::Task<MinerRestartResponse> WhatsMiner::changePools(std::vector<std::optional<MinerPool>> pools) {
    const auto keep = self();
    static const QString notReceived = QStringLiteral("Can not change pools. Initial pools is not received");
    co_await _awaitPoolsRead();
    if (!_webPools) throw AppException(notReceived);
    co_await _ensureSessionInitialized();
    if (!_webPools) throw AppException(notReceived);
    // Works on a copy of the page, since the post suspends. Slots merge by position: a given pool
    // replaces slot i, and a nullopt slot keeps held pool i if it exists or is dropped otherwise.
    // For example, held [a,b,c] with request [x,nullopt] posts [x,b].
    const WhatsMinerPools held = *_webPools;
    std::vector<MinerPool> chosen;
    for (std::size_t i = 0; i < pools.size(); ++i) {
        if (pools[i]) {
            chosen.push_back(*pools[i]);
        } else if (i < held.pools.size()) {
            chosen.push_back(held.pools[i]);
        }
    }
    WhatsMinerPools posted = held.copyWith(std::move(chosen));
    co_await _webRepository.setPools(_requestHeaders(), posted);
    // Reached only after a successful post; the posted page becomes the held one and the
    // generation is bumped.
    _setPools(std::move(posted));
    co_return MinerRestartResponse(false, true);
}

// ---- readings

bool WhatsMiner::unlocked() const { return _cookie.has_value(); }

// Reads only the overview page and prefixes the model with [Stock].
std::optional<QString> WhatsMiner::model() const {
    if (!_overview || !_overview->model) return std::nullopt;
    return QStringLiteral("[Stock] ") + *_overview->model;
}

std::optional<QString> WhatsMiner::firmware() const { return _overview ? _overview->firmware : std::nullopt; }

// The cgminer summary wins while it holds a value; once a forced refresh resets it, the web stats
// answer.
std::optional<std::chrono::seconds> WhatsMiner::uptime() const {
    if (_cgminerSummary && _cgminerSummary->summary && _cgminerSummary->summary->elapsed()) {
        return _cgminerSummary->summary->elapsed();
    }
    return _webStats ? _webStats->uptime : std::nullopt;
}

std::optional<double> WhatsMiner::hashrate() const {
    if (_cgminerSummary && _cgminerSummary->summary && _cgminerSummary->summary->hashrateAvg()) {
        return _cgminerSummary->summary->hashrateAvg();
    }
    return _webStats ? _webStats->hashrate : std::nullopt;
}

// The summary's units are used only when its average hashrate is present too; otherwise the web
// stats' units apply.
std::optional<HrMeasureEnum> WhatsMiner::hashrateMeasure() const {
    if (_cgminerSummary && _cgminerSummary->summary && _cgminerSummary->summary->hashrateAvg() &&
        _cgminerSummary->summary->hashrateUnits()) {
        return _cgminerSummary->summary->hashrateUnits();
    }
    return _webStats ? _webStats->hashrateUnits : std::nullopt;
}

std::optional<TempRangeDto> WhatsMiner::chipTemp() const {
    if (_cgminerSummary && _cgminerSummary->summary && _cgminerSummary->summary->chipTemp()) {
        return _cgminerSummary->summary->chipTemp();
    }
    return _webStats ? _webStats->chipTemp : std::nullopt;
}

// Fans and power come only from the web stats.
std::optional<std::vector<FanDto>> WhatsMiner::fanSpeed() const { return _webStats ? _webStats->fans : std::nullopt; }

std::optional<int64_t> WhatsMiner::power() const { return _webStats ? _webStats->power : std::nullopt; }

std::optional<std::vector<MinerPool>> WhatsMiner::pools() const {
    if (!_webPools) return std::nullopt;
    return _webPools->pools;
}
