#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

class Miner;

// The selection of the configure-miners page: the miners handed to it (fixed
// for the page's life), the tick of each, the options of the six filters and
// the chosen filters. A value: every change gives a new state, but the map of
// ticks is one object shared by all states of a page and changed in place.
//
// Field texts are the display texts of the miners' fields ("no data" when
// absent), read when asked, so filters see refreshed readings.
struct MinerGroupState {
    // Tick by miner object.
    using Selection = std::unordered_map<const Miner*, bool>;
    using Option = std::optional<QString>;
    using Options = std::vector<Option>;

    std::vector<std::shared_ptr<Miner>> miners;
    std::shared_ptr<Selection> selectedMiners;
    // Each begins with the empty option (none: any value).
    Options minerTypes;
    Options installTypes;
    Options platforms;
    Options fwVersions;
    Options profiles;
    Options statuses;
    // None: any value.
    Option minerTypeFilter;
    Option installTypeFilter;
    Option platformFilter;
    Option fwVersionFilter;
    Option profileFilter;
    Option statusFilter;

    // The values a copy takes; an omitted one keeps the field (a filter cannot
    // be cleared this way: see clear()).
    struct Changes {
        std::shared_ptr<Selection> selectedMiners;
        Option minerTypeFilter;
        Option installTypeFilter;
        Option platformFilter;
        Option fwVersionFilter;
        Option profileFilter;
        Option statusFilter;
    };
    struct Clear {
        bool clearMinerTypeFilter = false;
        bool clearInstallTypeFilter = false;
        bool clearPlatformFilter = false;
        bool clearFwVersionFilter = false;
        bool clearProfileFilter = false;
        bool clearStatusFilter = false;
    };

    // The first state over the miners: options in order of first appearance,
    // every miner ticked, each filter on the only value of its options when
    // there is exactly one besides the empty option.
    static MinerGroupState initial(std::vector<std::shared_ptr<Miner>> miners);

    MinerGroupState copyWith(Changes changes) const;
    MinerGroupState clear(Clear flags) const;

    bool isSelected(const Miner& miner) const;
    // The miners that pass all six filters, in the order of `miners`.
    std::vector<std::shared_ptr<Miner>> filteredMiners() const;
    // The filtered miners that are ticked, in the same order.
    std::vector<std::shared_ptr<Miner>> selectedFilteredMiners() const;
    bool passesFilters(const Miner& miner) const;

    // The profile option of a QuorrelOS miner without a preset.
    static QString notSetProfile() { return QStringLiteral("Not set"); }
    // The cached settings of a QuorrelOS miner (none for other families or
    // before they were read).
    static const nlohmann::ordered_json* quorrelSettings(const Miner& miner);
    // The QuorrelOS preset: the text under "miner", "overclock", "preset" of
    // the cached settings. A value that is not a text counts as no preset.
    static std::optional<QString> presetOf(const Miner& miner);
    static bool isQuorrel(const Miner& miner);
};
