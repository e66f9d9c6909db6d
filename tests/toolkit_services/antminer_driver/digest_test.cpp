/*
 * Checks the HTTP Digest code the Antminer driver uses. DigestAuth computes the MD5 response and
 * parses header values, DigestAuthentication builds the Authorization value and counts requests in
 * nc, and AntminerRepository::digestFromChallenge picks the realm and nonce out of a 401 response.
 * The response checks use the worked examples named in each case.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>

#include "toolkit_services/repositories/antminer/antminer_repository.h"
#include "toolkit_services/repositories/antminer/digest_authentication.h"
#include "toolkit_services/repositories/base/digest_auth.h"

namespace {

// Inputs and expected hex response of one worked example. The tests supply the method GET, the uri
// /dir/index.html and nc 00000001 around them.
struct RfcExample {
    const char* name;
    const char* username;
    const char* password;
    const char* realm;
    const char* nonce;
    const char* cnonce;
    const char* response;
};

const std::vector<RfcExample> kRfcExamples = {
    {"RFC 2617 section 3.5", "Mufasa", "Circle Of Life", "testrealm@host.com", "dcd98b7102dd2f0e8b11d0f600bfb0c093",
     "0a4f113b", "6629fae49393a05397450978507c4ef1"},
    {"RFC 7616 section 3.9.1 (MD5)", "Mufasa", "Circle of Life", "http-auth@example.org",
     "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v", "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ",
     "8ca523f5e9506fed4657c9700eebdbec"},
};

TEST(DigestAuth, ResponseMatchesTheRfcExamples) {
    for (const auto& e : kRfcExamples) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(DigestAuth::response(e.username, e.realm, e.password, QStringLiteral("GET"),
                                       QStringLiteral("/dir/index.html"), e.nonce, QStringLiteral("00000001"),
                                       e.cnonce),
                  QString::fromLatin1(e.response));
        // The method is upper-cased before hashing.
        EXPECT_EQ(DigestAuth::response(e.username, e.realm, e.password, QStringLiteral("get"),
                                       QStringLiteral("/dir/index.html"), e.nonce, QStringLiteral("00000001"),
                                       e.cnonce),
                  QString::fromLatin1(e.response));
    }
}

TEST(DigestAuthentication, AuthorisationValueHasTheFieldsInOrderAndTheRfcResponse) {
    for (const auto& e : kRfcExamples) {
        SCOPED_TRACE(e.name);
        // The constructor takes username, password, realm, nonce, whereas DigestAuth::response
        // takes username, realm, password.
        DigestAuthentication digest(e.username, e.password, e.realm, e.nonce);
        const QString value = digest.authenticate(QStringLiteral("get"), QStringLiteral("/dir/index.html"), e.cnonce);
        // The fields are quoted and come in a fixed order. nc is written bare, qop and algorithm
        // are fixed to auth and MD5, and a fresh object writes nc 00000001.
        EXPECT_EQ(value, QStringLiteral("Digest username=\"%1\", realm=\"%2\", nonce=\"%3\", uri=\"/dir/index.html\", "
                                        "cnonce=\"%4\", nc=00000001, qop=\"auth\", algorithm=\"MD5\", response=\"%5\"")
                             .arg(e.username, e.realm, e.nonce, e.cnonce, e.response));
        // Only the digest of the password goes on the wire.
        EXPECT_FALSE(value.contains(QString::fromLatin1(e.password)));
    }
}

TEST(DigestAuthentication, CountsRequestsAndWrapsAboveTheLimit) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> before;
        const char* ncText;
    };
    // nc is stored as an optional count of earlier requests. nullopt writes 1; otherwise the
    // stored value plus one is written as eight lower-case hex digits. The count restarts only
    // above 0x0FFFFFFF: a stored 0x0FFFFFFF still gives 10000000, but a stored 0x10000000 gives
    // 00000001.
    for (const auto& c : std::vector<Case>{
             {"first request", std::nullopt, "nc=00000001,"},
             {"second request", 1, "nc=00000002,"},
             {"hex, lower case", 0x2e, "nc=0000002f,"},
             {"the limit itself still counts up", 0x0FFFFFFE, "nc=0fffffff,"},
             {"at the limit", 0x0FFFFFFF, "nc=10000000,"},
             {"above the limit starts again", 0x10000000, "nc=00000001,"},
         }) {
        SCOPED_TRACE(c.name);
        DigestAuthentication digest(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("r"), QStringLiteral("n"));
        // nc is assigned directly to start from a given count of earlier requests.
        digest.nc = c.before;
        EXPECT_TRUE(digest.authenticate(QStringLiteral("post"), QStringLiteral("/x"), QStringLiteral("1"))
                        .contains(QLatin1String(c.ncText)));
    }
}

TEST(DigestAuthentication, LeavesEmptyFieldsOutAndUsesTheTimeAsCnonce) {
    // An empty username and realm are left out of the value entirely, not written as empty quotes.
    DigestAuthentication digest(QString(), QString(), QString(), QStringLiteral("abc"));
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    // No cnonce is given, so the current Unix time in seconds is used, written as lower-case hex.
    const QString value = digest.authenticate(QStringLiteral("get"), QStringLiteral("/cgi-bin/reboot.cgi"));
    const qint64 after = QDateTime::currentSecsSinceEpoch();

    const QRegularExpression shape(QStringLiteral(
        "^Digest nonce=\"abc\", uri=\"/cgi-bin/reboot.cgi\", cnonce=\"([0-9a-f]+)\", nc=00000001, qop=\"auth\", "
        "algorithm=\"MD5\", response=\"[0-9a-f]{32}\"$"));
    const auto match = shape.match(value);
    ASSERT_TRUE(match.hasMatch()) << value.toStdString();
    bool ok = false;
    const qint64 cnonce = match.captured(1).toLongLong(&ok, 16);
    EXPECT_TRUE(ok);
    // The cnonce must fall between the clock readings taken just before and just after the call.
    EXPECT_GE(cnonce, before);
    EXPECT_LE(cnonce, after);
    // The hex is written without leading zero padding.
    EXPECT_FALSE(match.captured(1).startsWith(u'0'));
}

TEST(DigestAuth, ParsesChallengeAndCredentialsValues) {
    struct Case {
        const char* value;
        bool valid;
        const char* scheme;
        std::vector<std::pair<QString, QString>> params;
    };
    // parseHeader returns the scheme and the parameters in order. Keys are lower-cased (Realm
    // becomes realm), quoted values may hold commas and backslash-escaped quotes, bare values such
    // as nc are taken as written, and a space after a comma is optional. A scheme alone parses
    // with no parameters, while an unclosed quote, a key without a value or an empty string gives
    // nullopt.
    for (const auto& c : std::vector<Case>{
             {R"(Digest realm="antMiner Configuration", nonce="a1b2", qop="auth")", true, "Digest",
              {{"realm", "antMiner Configuration"}, {"nonce", "a1b2"}, {"qop", "auth"}}},
             {R"(Digest username="u", nc=00000001, response="ff")", true, "Digest",
              {{"username", "u"}, {"nc", "00000001"}, {"response", "ff"}}},
             {R"(Digest Realm="a, b",nonce="x\"y")", true, "Digest", {{"realm", "a, b"}, {"nonce", "x\"y"}}},
             {"Basic", true, "Basic", {}},
             {R"(Digest realm="open)", false, "", {}},
             {R"(Digest realm)", false, "", {}},
             {"", false, "", {}},
         }) {
        SCOPED_TRACE(c.value);
        const auto header = DigestAuth::parseHeader(QString::fromUtf8(c.value));
        ASSERT_EQ(header.has_value(), c.valid);
        if (!header) continue;
        EXPECT_EQ(header->scheme, QString::fromLatin1(c.scheme));
        EXPECT_EQ(header->params, c.params);
    }
}

TEST(AntminerChallenge, TakesRealmAndNonceOfTheFirstDigestValue) {
    struct Case {
        const char* name;
        std::vector<QByteArray> values;
        std::optional<std::pair<QString, QString>> realmAndNonce;
    };
    // Only WWW-Authenticate values whose scheme is written exactly as Digest count, and the first
    // of them is used. It needs a nonce key, keeps an empty realm when the nonce is set, and is
    // rejected when both are empty. The returned digest carries the given username and no nc, so
    // its first request counts as 1.
    for (const auto& c : std::vector<Case>{
             {"usual challenge", {R"(Digest realm="r", nonce="n", qop="auth")"}, std::pair{QString("r"), QString("n")}},
             {"Basic before Digest", {R"(Basic realm="b")", R"(Digest realm="r2", nonce="n2")"},
              std::pair{QString("r2"), QString("n2")}},
             {"first Digest value wins", {R"(Digest realm="r1", nonce="n1")", R"(Digest realm="r2", nonce="n2")"},
              std::pair{QString("r1"), QString("n1")}},
             {"empty realm kept", {R"(Digest realm="", nonce="n")"}, std::pair{QString(""), QString("n")}},
             {"both empty", {R"(Digest realm="", nonce="")"}, std::nullopt},
             {"no nonce", {R"(Digest realm="r")"}, std::nullopt},
             {"scheme case as written", {R"(digest realm="r", nonce="n")"}, std::nullopt},
             {"only Basic", {R"(Basic realm="r", nonce="n")"}, std::nullopt},
             {"no header", {}, std::nullopt},
         }) {
        SCOPED_TRACE(c.name);
        HttpResponse response;
        response.statusCode = 401;
        // Each value becomes its own header entry, in the given order.
        for (const auto& value : c.values) response.headers.emplace_back("WWW-Authenticate", value);
        const auto digest =
            AntminerRepository::digestFromChallenge(response, QStringLiteral("login"), QStringLiteral("secret"));
        ASSERT_EQ(digest.has_value(), c.realmAndNonce.has_value());
        if (!digest) continue;
        EXPECT_EQ(digest->realm, c.realmAndNonce->first);
        EXPECT_EQ(digest->nonce, c.realmAndNonce->second);
        EXPECT_EQ(digest->username, QStringLiteral("login"));
        EXPECT_FALSE(digest->nc.has_value());
    }
}

}  // namespace
