// The values of "www-authenticate" that a device answers with: the Digest
// challenge read by the stock Antminer client, the parameter list reader, and
// the authorisation value built from the challenge.

#include <QList>

#include "tests/fuzz/fuzz_support.h"
#include "toolkit_services/repositories/antminer/antminer_repository.h"
#include "toolkit_services/repositories/base/digest_auth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz_support::bytesOf(data, size);
    HttpResponse response;
    response.statusCode = 401;
    // Several header values, one per line.
    for (const QByteArray& value : bytes.split('\n')) response.headers.emplace_back("WWW-Authenticate", value);
    auto digest = AntminerRepository::digestFromChallenge(response, QStringLiteral("root"), QStringLiteral("secret"));
    if (digest) {
        (void)digest->authenticate(QStringLiteral("get"), QStringLiteral("/cgi-bin/miner_type.cgi"));
        (void)digest->authenticate(QStringLiteral("post"), QStringLiteral("/cgi-bin/set_miner_conf.cgi"));
    }
    for (const auto& [name, value] : response.headers) {
        if (const auto header = DigestAuth::parseHeader(QString::fromUtf8(value))) {
            for (const char* key : {"realm", "nonce", "qop", "opaque"}) (void)header->param(QString::fromLatin1(key));
        }
    }
    return 0;
}
