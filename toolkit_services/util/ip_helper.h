#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// IPv4 address texts as ordering codes.
class IpHelper {
public:
    // The 32-bit code of a dotted address (first piece highest); text after the
    // first ":" (a port) is ignored. Pieces are unsigned decimal numbers,
    // surrounding spaces allowed. An address with more than four pieces is read
    // by its first four (all pieces must still be numbers of at most 255).
    // Throws ValidationException when a piece is over 255, std::invalid_argument
    // when a piece is not a number or there are fewer than four pieces.
    static int64_t intFromString(const QString& address);

    // The outcome of reading an address without throwing.
    struct Reading {
        std::optional<int64_t> code;
        // Set with no code: a piece is over 255 (the ValidationException case).
        bool over255 = false;
        // Set with no code otherwise: the number-format failure's text.
        QString formatError;
    };
    static Reading read(const QString& address);

    // The text of the over-255 failure.
    static QString over255Text();
};
