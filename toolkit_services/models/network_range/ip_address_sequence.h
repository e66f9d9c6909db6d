#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>

// The addresses of a range, generated lazily: address texts from the first to
// the last code, or one address with every port of a port range ("A:P").
// Iterators are self-contained (they outlive the sequence); each pass starts anew.
class IpAddressSequence {
public:
    class Iterator {
    public:
        using iterator_concept = std::forward_iterator_tag;
        using iterator_category = std::input_iterator_tag;
        using value_type = QString;
        using difference_type = std::ptrdiff_t;
        using reference = QString;

        Iterator() = default;

        QString operator*() const;
        Iterator& operator++() {
            ++_current;
            return *this;
        }
        Iterator operator++(int) {
            Iterator previous = *this;
            ++_current;
            return previous;
        }
        bool operator==(const Iterator& other) const { return _current == other._current; }

    private:
        friend class IpAddressSequence;
        Iterator(QString portHost, int64_t current) : _portHost(std::move(portHost)), _current(current) {}

        // Empty for addresses; the address text for a port range.
        QString _portHost;
        int64_t _current = 0;
    };

    // Nothing.
    IpAddressSequence() = default;
    // Addresses with codes from firstCode to lastCode (none when lastCode < firstCode).
    static IpAddressSequence addresses(int64_t firstCode, int64_t lastCode);
    // The address of the code with every port from firstPort to lastPort.
    static IpAddressSequence ports(int64_t code, int firstPort, int lastPort);

    Iterator begin() const { return Iterator(_portHost, _first); }
    Iterator end() const { return Iterator(_portHost, _end); }
    bool empty() const { return _end == _first; }
    // The number of texts the sequence yields (a port range counts each port).
    int64_t size() const { return _end - _first; }

    // Generator form: the next text, none at the end.
    std::optional<QString> next();

    // The address text of a code: four bytes, highest first, joined by ".".
    static QString addressText(int64_t code);

private:
    QString _portHost;
    int64_t _first = 0;
    int64_t _end = 0;
    int64_t _cursor = 0;
};
