#pragma once

#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "toolkit/bloc/file_dialogs.h"
#include "toolkit/bloc/network_ranges_cubit_state.h"
#include "toolkit/bloc/persisted_cubit.h"

// The operator's scan ranges, persisted under "NetworkRangesCubit" as
// {"ranges": [NetworkRange JSON...]} in list order (the comparator is not
// stored). Restoring: an empty object gives no ranges; otherwise "ranges" must
// be an array; an element that does not convert is skipped (the others are
// kept, and the stored record is then left as it is until the next change).
//
// Every operation works on the list of the latest update (even while an
// earlier update is still being sorted) and, but refresh(), sorts it in a
// background job, publishes the sorted state (which writes it) and writes it
// once more. Only the latest update is published: a sort that ends after a
// newer update is dropped.
class NetworkRangesCubit : public PersistedCubit<NetworkRangesCubitState> {
public:
    static constexpr const char* kStorageKey = "NetworkRangesCubit";
    using RangeList = std::vector<NetworkRangePtr>;

    explicit NetworkRangesCubit(std::shared_ptr<FileDialogs> dialogs = nullptr,
                                std::shared_ptr<KeyValueStore> store = KeyValueStore::instance());

    void setFileDialogs(std::shared_ptr<FileDialogs> dialogs) { _dialogs = std::move(dialogs); }

    // Appends the range, then keeps one range per range text: the last one
    // with a text takes the place of the first, the others go.
    void addNetwork(NetworkRange range);
    // Removes that range object (its first occurrence).
    void deleteNetwork(const NetworkRangePtr& range);
    // Removes every range object that is among `ranges`.
    void deleteNetworks(const RangeList& ranges);
    // Publishes the latest list as it is, unsorted (written once).
    void refresh();
    // Changes the latest list in place (ticks, an edited range put in place of
    // the old one), then publishes it as refresh() does.
    void refresh(const std::function<void(RangeList&)>& changeInPlace);
    // Sorts the list with the comparator of a header click.
    void setComparator(NetworkRangeComparator comparator);

    // Asks for a file ("Select file to import ip range list") and appends its
    // ranges: a JSON array of {"range": text, "descr": text or null, optional}
    // when the text starts with "[", else every range found in the free text.
    // Ranges whose text ("~" read as "-") is already in the list are dropped.
    // A failure writes "error while parsing json: " and the error to standard
    // error and changes nothing.
    QCoro::Task<void> importRanges();
    // Asks for a file ("Select file to save ip range list") and writes the
    // list as a JSON array of {"range", "descr" (only when not blank)},
    // indented by four spaces. A failure writes "error while saving json: "
    // and the error to standard error.
    QCoro::Task<void> exportRanges();

    // The list of the latest update (the published one once its sort ended).
    const RangeList& latestRanges() const { return _latest.ranges; }

    nlohmann::ordered_json toJson(const NetworkRangesCubitState& state) const override;

    // The import's ranges of a file's text. Throws for a text it cannot read.
    static std::vector<NetworkRange> parseImport(const QString& text);
    // The export's text of a list.
    static std::string exportText(const RangeList& ranges);

protected:
    Restored fromJson(const nlohmann::ordered_json& json) const override;

private:
    void updateStateInternal(NetworkRangesCubitState next);
    QCoro::Task<void> sortAndPublish(NetworkRangesCubitState next, uint64_t generation);

    std::shared_ptr<FileDialogs> _dialogs;
    NetworkRangesCubitState _latest;
    uint64_t _generation = 0;
};
