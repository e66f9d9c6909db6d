// A reply head as a device sends it: status line and header lines.

#include "tests/fuzz/fuzz_support.h"
#include "toolkit_services/repositories/base/http_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HttpResponse head;
    // An HttpClientException means the head was rejected, which is an accepted result; the input
    // ends there.
    try {
        head = HttpClient::parseReplyHead(fuzz_support::bytesOf(data, size));
    } catch (const HttpClientException&) {
        return 0;
    }
    // Any accepted status must have three digits.
    if (head.statusCode < 100 || head.statusCode > 999) fuzz_support::finding("a status code outside 100..999");
    for (const auto& [name, value] : head.headers) {
        if (name.isEmpty()) fuzz_support::finding("an empty header name");
        for (const char c : name) {
            // A header name must hold no colon and no white space or line-end character.
            if (c == ':' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') {
                fuzz_support::finding("a colon or white space in a header name");
            }
        }
        // Values may hold other bytes, but a line feed would mean two header lines were merged.
        if (value.contains('\n')) fuzz_support::finding("a line end in a header value");
    }
    // What the clients read from a head.
    (void)head.headerValues("set-cookie");
    (void)head.header("content-type");
    (void)head.mediaType();
    (void)head.isJson();
    return 0;
}
