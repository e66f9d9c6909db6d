/*
 * Keeps the range field's text, description, error and address count as streams. setRange loads
 * them from a stored range, handleRangeQuerySubmission checks the typed text with RangeTextRules,
 * and getUpdatedValue gives the pair to save only after that check passes. EditNetworkRange's
 * destructor also calls dispose, so it can run twice.
 */
#include "toolkit/screens/network_ranges/edit_network_info_controller.h"

#include "toolkit/screens/network_ranges/range_text_rules.h"

EditNetworkInfoController::EditNetworkInfoController()
    : rangeController(QString()), descriptionController(QString()), errorStream(std::nullopt), addressCount(0) {}

EditNetworkInfoController::~EditNetworkInfoController() { dispose(); }

void EditNetworkInfoController::setRange(const NetworkRange& range) {
    _range = range;
    // The error clears first, so a message left from an earlier text does not stay under the newly
    // loaded one.
    errorStream.add(std::nullopt);
    rangeController.add(range.query());
    descriptionController.add(range.description());
    int64_t count = 0;
    try {
        count = range.length();
    } catch (...) {
        count = 0;  // a stored range whose end is invalid shows 0
    }
    addressCount.add(count);
}

bool EditNetworkInfoController::handleRangeQuerySubmission() {
    const auto checked = RangeTextRules::check(rangeController.value());
    // check yields either the refusal text or the address count; only the count path publishes a
    // count.
    if (const auto* error = std::get_if<QString>(&checked)) {
        errorStream.add(*error);
        return false;
    }
    addressCount.add(std::get<int64_t>(checked));
    errorStream.add(std::nullopt);
    return true;
}

std::optional<std::pair<QString, QString>> EditNetworkInfoController::getUpdatedValue() {
    // The check runs before the loaded-range test, so a refused text shows its error even when no
    // range is loaded.
    if (!handleRangeQuerySubmission() || !_range) return std::nullopt;
    return std::make_pair(rangeController.value(), descriptionController.value());
}

QString EditNetworkInfoController::addressCountText(int64_t count) {
    // The singular form is used below 2, so 0 reads "0 address in range" and 1 reads "1 address in
    // range".
    return QStringLiteral("%1 %2 in range")
        .arg(count)
        .arg(count < 2 ? QStringLiteral("address") : QStringLiteral("addresses"));
}

void EditNetworkInfoController::dispose() {
    rangeController.close();
    descriptionController.close();
    errorStream.close();
    addressCount.close();
}
