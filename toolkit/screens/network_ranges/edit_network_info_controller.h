#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

#include "toolkit_services/models/network_range/network_range.h"
#include "toolkit_services/util/stream_subject.h"

// The editing state of a range's text and description in the side panel.
// Main thread only.
class EditNetworkInfoController {
public:
    EditNetworkInfoController();
    EditNetworkInfoController(const EditNetworkInfoController&) = delete;
    EditNetworkInfoController& operator=(const EditNetworkInfoController&) = delete;
    ~EditNetworkInfoController();

    StreamSubject<QString> rangeController;
    StreamSubject<QString> descriptionController;
    // The error under the "Range" field.
    StreamSubject<std::optional<QString>> errorStream;
    // The address count of the last text that was accepted.
    StreamSubject<int64_t> addressCount;

    const std::optional<NetworkRange>& range() const { return _range; }

    // Loads the range: its text, description and address count; no error.
    void setRange(const NetworkRange& range);
    // Checks the range text (start, end, the address cap): on success the
    // count follows it and the error clears; on failure the failure's text
    // shows and the count is kept. Returns whether it was accepted.
    bool handleRangeQuerySubmission();
    // Checks the text first; none when it is refused or no range is loaded,
    // else (range text, description).
    std::optional<std::pair<QString, QString>> getUpdatedValue();

    // "1 address in range", "5 addresses in range".
    static QString addressCountText(int64_t count);

    void dispose();

private:
    std::optional<NetworkRange> _range;
};
