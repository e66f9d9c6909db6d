/*
 * Produces a scan's address texts lazily. Each text is rebuilt from an integer position: a dotted
 * address from a 32-bit code, or a fixed "address:" prefix followed by a port number. Iterators
 * and next() share this formatting but keep separate positions.
 */
#include "toolkit_services/models/network_range/ip_address_sequence.h"

#include <algorithm>

QString IpAddressSequence::Iterator::operator*() const {
    if (_portHost.isEmpty()) return addressText(_current);
    return _portHost + QString::number(_current);
}

IpAddressSequence IpAddressSequence::addresses(int64_t firstCode, int64_t lastCode) {
    IpAddressSequence sequence;
    sequence._first = firstCode;
    // An end below the start collapses to an empty sequence: first 10 and last 5 give end 10 and
    // size 0.
    sequence._end = std::max(firstCode, lastCode + 1);
    sequence._cursor = firstCode;
    return sequence;
}

IpAddressSequence IpAddressSequence::ports(int64_t code, int firstPort, int lastPort) {
    IpAddressSequence sequence;
    // The prefix is built once, so each port costs one number conversion.
    sequence._portHost = addressText(code) + u':';
    sequence._first = firstPort;
    sequence._end = std::max<int64_t>(firstPort, int64_t{lastPort} + 1);
    sequence._cursor = firstPort;
    return sequence;
}

std::optional<QString> IpAddressSequence::next() {
    if (_cursor >= _end) return std::nullopt;
    return *Iterator(_portHost, _cursor++);
}

// Writes the four bytes highest first without leading zeros, at most 15 characters. For example,
// code 167772161 gives 10.0.0.1.
QString IpAddressSequence::addressText(int64_t code) {
    // Written by hand: a scan makes one per address, and QString::arg costs
    // several allocations each.
    char16_t text[15];
    int length = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto octet = static_cast<unsigned>((code >> shift) & 0xFF);
        if (octet >= 100) text[length++] = static_cast<char16_t>(u'0' + octet / 100);
        if (octet >= 10) text[length++] = static_cast<char16_t>(u'0' + octet / 10 % 10);
        text[length++] = static_cast<char16_t>(u'0' + octet % 10);
        if (shift > 0) text[length++] = u'.';
    }
    return QString(reinterpret_cast<const QChar*>(text), length);
}
