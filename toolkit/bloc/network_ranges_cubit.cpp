/*
 * Keeps the operator's network ranges and changes them on add, delete, import and comparator
 * change. It sorts each new list in a background job and publishes it through PersistedCubit,
 * which writes the record. _latest holds the most recently requested list, so each operation
 * builds on it even while an earlier sort is still running. _generation numbers each request, and
 * only the sort of the newest request is published. Import and export go through the file dialogs,
 * and their failures are reported on standard error without changing the list.
 */
#include "toolkit/bloc/network_ranges_cubit.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "toolkit/bloc/background_job.h"
#include "toolkit/store/tagged_value_codec.h"
#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/util/bounded_json_parser.h"
#include "toolkit_services/util/detach.h"

namespace {

using Json = nlohmann::ordered_json;

// Makes range texts that differ only by '~' against '-' compare equal when the import looks for
// duplicates; for example, "a~b" and "a-b" both become "a-b".
QString sameRangeText(QString text) { return text.replace(QLatin1Char('~'), QLatin1Char('-')); }

void debugOutput(const char* prefix, std::exception_ptr error) {
    std::fprintf(stderr, "%s%s\n", prefix, qPrintable(errorText(error)));
}

}  // namespace

NetworkRangesCubit::NetworkRangesCubit(std::shared_ptr<FileDialogs> dialogs, std::shared_ptr<KeyValueStore> store)
    : PersistedCubit(QString::fromLatin1(kStorageKey), NetworkRangesCubitState{}, std::move(store)),
      _dialogs(std::move(dialogs)) {
    restore();
    _latest = state();
}

void NetworkRangesCubit::addNetwork(NetworkRange range) {
    // The list is taken from _latest rather than state(), so a list whose sort is still pending is
    // not lost.
    RangeList list = _latest.ranges;
    list.push_back(std::make_shared<const NetworkRange>(std::move(range)));
    // The last range of each text, at the place of the first one.
    std::unordered_map<QString, size_t> lastOfText;
    // Later indices overwrite earlier ones, so each text maps to its last position; for [A1, B,
    // A2] the text A maps to 2.
    for (size_t i = 0; i < list.size(); ++i) lastOfText[list[i]->query()] = i;
    RangeList kept;
    std::unordered_set<QString> placed;
    for (const auto& r : list) {
        // Only the first occurrence of a text places an entry, and that entry is the last range
        // with the text, so [A1, B, A2] becomes [A2, B].
        if (!placed.insert(r->query()).second) continue;
        kept.push_back(list[lastOfText[r->query()]]);
    }
    updateStateInternal(_latest.copyWith(std::move(kept)));
}

void NetworkRangesCubit::deleteNetwork(const NetworkRangePtr& range) {
    RangeList list = _latest.ranges;
    // std::find compares the shared pointers, so only that exact object is removed. A range with
    // equal values held in a different object stays.
    const auto it = std::find(list.begin(), list.end(), range);
    if (it != list.end()) list.erase(it);
    updateStateInternal(_latest.copyWith(std::move(list)));
}

void NetworkRangesCubit::deleteNetworks(const RangeList& ranges) {
    // Removal is by object identity through the raw pointers. Pointers that are not in the list
    // have no effect.
    std::unordered_set<const NetworkRange*> doomed;
    for (const auto& r : ranges) doomed.insert(r.get());
    RangeList list = _latest.ranges;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const NetworkRangePtr& r) { return doomed.count(r.get()) > 0; }),
               list.end());
    updateStateInternal(_latest.copyWith(std::move(list)));
}

void NetworkRangesCubit::refresh() { refresh({}); }

void NetworkRangesCubit::refresh(const std::function<void(RangeList&)>& changeInPlace) {
    RangeList list = _latest.ranges;
    if (changeInPlace) changeInPlace(list);
    // Newer than any sort still running: theirs are dropped.
    ++_generation;
    _latest = _latest.copyWith(std::move(list));
    // Publishing writes the record through onPublishing; there is no sort and no second write
    // here.
    publish(_latest);
}

void NetworkRangesCubit::setComparator(NetworkRangeComparator comparator) {
    // std::nullopt keeps the current list, and copyWith turns a null comparator into
    // ipRangeAscComparator.
    updateStateInternal(_latest.copyWith(std::nullopt, comparator));
}

void NetworkRangesCubit::updateStateInternal(NetworkRangesCubitState next) {
    // _latest is set before the sort starts so that the next operation builds on this list. The
    // pre-increment gives this sort the newest generation.
    _latest = next;
    detach(sortAndPublish(std::move(next), ++_generation), QStringLiteral("Sorting the network ranges"));
}

QCoro::Task<void> NetworkRangesCubit::sortAndPublish(NetworkRangesCubitState next, uint64_t generation) {
    // The cubit may be destroyed while the job runs; the weak handle is checked after the await.
    std::weak_ptr<void> alive = lifetime();
    const NetworkRangeComparator comparator = next.comparator;
    const std::optional<RangeList> sorted =
        co_await BackgroundJob::run<RangeList>([ranges = next.ranges, comparator]() mutable {
            // stable_sort keeps ranges that compare equal in their current relative order.
            std::stable_sort(ranges.begin(), ranges.end(), [comparator](const NetworkRangePtr& a, const NetworkRangePtr& b) {
                return comparator(*a, *b) < 0;
            });
            return ranges;
        });
    // The result is dropped if the cubit is gone or a newer update or refresh has started since
    // this sort began.
    if (alive.expired() || generation != _generation) co_return;
    // If the job gives no result, the list is published unsorted.
    if (sorted) next.ranges = *sorted;
    _latest = next;
    publish(std::move(next));
    // The record has already been written during publish; this writes it again.
    writeCurrent();
}

QCoro::Task<void> NetworkRangesCubit::importRanges() {
    // The local copy keeps the dialogs alive across the await, even if setFileDialogs replaces
    // them meanwhile.
    std::shared_ptr<FileDialogs> dialogs = _dialogs;
    if (!dialogs) co_return;
    std::weak_ptr<void> alive = lifetime();
    const std::optional<QString> path = co_await dialogs->openFile(QStringLiteral("Select file to import ip range list"));
    if (alive.expired() || !path) co_return;
    try {
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error(QStringLiteral("Cannot open file %1: %2").arg(*path, file.errorString()).toStdString());
        }
        const QByteArray bytes = file.readAll();
        // The bytes are checked before decoding because QString::fromUtf8 would silently
        // substitute invalid sequences.
        if (!TaggedValueCodec::isValidUtf8(bytes.constData(), static_cast<size_t>(bytes.size()))) {
            throw std::runtime_error("The file is not valid UTF-8 text");
        }
        const std::vector<NetworkRange> imported = parseImport(QString::fromUtf8(bytes));

        std::unordered_set<QString> known;
        // The duplicate check runs on normalised texts from the latest list, including ranges
        // whose sort is still pending.
        for (const auto& r : _latest.ranges) known.insert(sameRangeText(r->query()));
        RangeList list = _latest.ranges;
        for (const NetworkRange& range : imported) {
            if (known.count(sameRangeText(range.query())) > 0) continue;
            list.push_back(std::make_shared<const NetworkRange>(range));
        }
        // This is the last step of the try, so an exception anywhere above leaves the list
        // unchanged.
        updateStateInternal(_latest.copyWith(std::move(list)));
    } catch (...) {
        debugOutput("error while parsing json: ", std::current_exception());
    }
}

std::vector<NetworkRange> NetworkRangesCubit::parseImport(const QString& text) {
    if (text.isEmpty()) throw std::invalid_argument("The file is empty");
    // Leading whitespace is not skipped: " [..." is read as free text.
    if (!text.startsWith(QLatin1Char('['))) return NetworkRange::parseFromString(text);

    const Json json = BoundedJsonParser::parse(text);
    if (!json.is_array()) throw std::invalid_argument("Expected a JSON array");
    std::vector<NetworkRange> ranges;
    for (const Json& element : json) {
        if (!element.is_object()) throw std::invalid_argument("Expected an object for each range");
        const auto range = element.find("range");
        if (range == element.end() || !range->is_string()) {
            throw std::invalid_argument("\"range\" must be a text");
        }
        QString description;
        const auto descr = element.find("descr");
        // A missing or null "descr" gives an empty description; any other non-text value throws.
        if (descr != element.end() && !descr->is_null()) {
            if (!descr->is_string()) throw std::invalid_argument("\"descr\" must be a text");
            description = QString::fromStdString(descr->get<std::string>());
        }
        // A single bad element throws for the whole file, so either every range of the file is
        // imported or none is.
        ranges.emplace_back(QString::fromStdString(range->get<std::string>()), description);
    }
    return ranges;
}

QCoro::Task<void> NetworkRangesCubit::exportRanges() {
    std::shared_ptr<FileDialogs> dialogs = _dialogs;
    if (!dialogs) co_return;
    std::weak_ptr<void> alive = lifetime();
    const std::optional<QString> path = co_await dialogs->saveFile(QStringLiteral("Select file to save ip range list"));
    if (alive.expired() || !path) co_return;
    try {
        // Exports _latest, which may still be in its unsorted form.
        const std::string text = exportText(_latest.ranges);
        // QSaveFile replaces the target only on commit, so a failed write leaves the existing file
        // as it was.
        QSaveFile file(*path);
        if (!file.open(QIODevice::WriteOnly)) {
            throw std::runtime_error(QStringLiteral("Cannot open file %1: %2").arg(*path, file.errorString()).toStdString());
        }
        // Both a short write and a failed commit are reported as a write error.
        if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
            !file.commit()) {
            throw std::runtime_error(QStringLiteral("Cannot write file %1: %2").arg(*path, file.errorString()).toStdString());
        }
    } catch (...) {
        debugOutput("error while saving json: ", std::current_exception());
    }
}

std::string NetworkRangesCubit::exportText(const RangeList& ranges) {
    Json list = Json::array();
    for (const auto& range : ranges) {
        Json entry = Json::object();
        entry["range"] = range->query().toStdString();
        // A description that is only whitespace is left out; any other description is written as
        // it is, untrimmed.
        if (!range->description().trimmed().isEmpty()) entry["descr"] = range->description().toStdString();
        list.push_back(std::move(entry));
    }
    // ordered_json keeps "range" before "descr" in each entry, and dump(4) indents by four spaces.
    return list.dump(4);
}

nlohmann::ordered_json NetworkRangesCubit::toJson(const NetworkRangesCubitState& state) const {
    Json ranges = Json::array();
    for (const auto& range : state.ranges) ranges.push_back(range->toJson());
    Json json = Json::object();
    json["ranges"] = std::move(ranges);
    return json;
}

NetworkRangesCubit::Restored NetworkRangesCubit::fromJson(const nlohmann::ordered_json& json) const {
    // An empty object restores no ranges and counts as complete, so restore writes the record
    // again.
    if (json.empty()) return Restored{NetworkRangesCubitState{}, true};
    const auto it = json.find("ranges");
    // A record without an array under "ranges" throws, and restore then keeps the stored record
    // unchanged.
    if (it == json.end() || !it->is_array()) throw std::invalid_argument("\"ranges\" must be an array");
    RangeList ranges;
    bool complete = true;
    for (const Json& element : *it) {
        // Each element has its own try block: an element that cannot be read is skipped and marks
        // the result incomplete, so the record is not overwritten.
        try {
            if (!element.is_object()) throw std::invalid_argument("a range must be a JSON object");
            ranges.push_back(std::make_shared<const NetworkRange>(NetworkRange::fromJson(element)));
        } catch (const std::exception& e) {
            complete = false;
            std::fprintf(stderr, "%s: skipped a stored range that could not be read: %s\n", kStorageKey, e.what());
        }
    }
    return Restored{NetworkRangesCubitState{std::move(ranges)}, complete};
}
