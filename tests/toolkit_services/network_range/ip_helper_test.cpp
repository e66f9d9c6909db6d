#include "toolkit_services/util/ip_helper.h"

#include "toolkit_services/exceptions/validation_exception.h"

#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(IpHelperTest, CodesOfAcceptedAddresses) {
    const struct {
        const char* address;
        int64_t code;
    } cases[] = {
        {"10.0.0.1", 167772161},
        {"0.0.0.0", 0},
        {"255.255.255.255", 4294967295LL},
        {"10.0.0.1:4028", 167772161},       // the port is ignored
        {"10.0.0.1:abc", 167772161},        // whatever follows the colon
        {"010.000.0.001", 167772161},       // leading zeros
        {" 10.0.0.1 ", 167772161},          // surrounding spaces of a piece are allowed
        {"10 . 0 . 0 . 1", 167772161},
        {"1.2.3.4.5", 16909060},            // read by the first four pieces
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IpHelper::intFromString(QString::fromUtf8(c.address)), c.code) << c.address;
    }
}

TEST(IpHelperTest, RejectedAddresses) {
    const struct {
        const char* address;
        bool validation;  // ValidationException with the over-255 text, else a format failure
    } cases[] = {
        {"10.0.0.256", true},
        {"256.0.0.1:80", true},
        {"99999999999999999999999.0.0.1", true},  // no overflow of the piece
        {"1.2.3.4.300", true},                    // every piece is checked
        {"10.0.0", false},
        {"10", false},
        {"", false},
        {":80", false},
        {"10..0.1", false},
        {"10.0.0.", false},
        {"+1.0.0.1", false},
        {"-1.0.0.1", false},
        {"0x1.0.0.1", false},
        {"1 0.0.0.1", false},
        {"a.b.c.d", false},
        {"10.0.0.1.x", false},
        {"10.0.0.\xd9\xa1", false},  // a non-ASCII digit
        {"300.0.0.x", false},       // a piece that is not a number wins over one over 255
    };
    for (const auto& c : cases) {
        const QString address = QString::fromUtf8(c.address);
        if (c.validation) {
            try {
                IpHelper::intFromString(address);
                ADD_FAILURE() << "accepted " << c.address;
            } catch (const ValidationException& e) {
                EXPECT_EQ(e.message(),
                          "Invalid address: IP address could not contain numbers over 255")
                    << c.address;
            }
        } else {
            EXPECT_THROW(IpHelper::intFromString(address), std::invalid_argument) << c.address;
        }
        const IpHelper::Reading reading = IpHelper::read(address);
        EXPECT_FALSE(reading.code) << c.address;
        EXPECT_EQ(reading.over255, c.validation) << c.address;
        EXPECT_EQ(reading.formatError.isEmpty(), c.validation) << c.address;
    }
}

}  // namespace
