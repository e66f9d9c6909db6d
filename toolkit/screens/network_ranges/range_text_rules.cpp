/*
 * Checks a range text by building a NetworkRange from it and comparing its address count with
 * MinersService::maxDiscoveryAddresses. Any exception from that work becomes its message through
 * errorText.
 */
#include "toolkit/screens/network_ranges/range_text_rules.h"

#include <exception>

#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/models/network_range/network_range.h"
#include "toolkit_services/services/miners_service/miners_service.h"

std::variant<int64_t, QString> RangeTextRules::check(const QString& text) {
    try {
        const NetworkRange range(text, QString(), true);
        const int64_t length = range.length();
        // A count equal to the cap passes, and one address more is refused.
        if (length > MinersService::maxDiscoveryAddresses) return tooManyAddressesMessage();
        return length;
    } catch (...) {
        return errorText(std::current_exception());
    }
}

QString RangeTextRules::tooManyAddressesMessage() {
    return QStringLiteral("The range holds more than %1 addresses").arg(MinersService::maxDiscoveryAddresses);
}
