#pragma once

#include <QString>

#include <cstdint>
#include <variant>

// How the range fields read a range text: the text must make a range whose
// start and end are valid, of at most the miners service's cap of addresses.
class RangeTextRules {
public:
    // The address count of the text as a range, or the text of its failure
    // ("Invalid IPv4 range", "Invalid end-range port", ..., or the cap's).
    static std::variant<int64_t, QString> check(const QString& text);
    // "The range holds more than 1048576 addresses".
    static QString tooManyAddressesMessage();
};
