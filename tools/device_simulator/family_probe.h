#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include "tools/device_simulator/family_cgminer.h"

namespace device_simulator {

// A device that gives a chosen answer to the discovery probe (any HTTP
// request on role "http") and answers the cgminer API on role "cgminer" like
// the "cgminer" family (its configuration keys apply), so that a device of no
// known family can still yield a model (family name "probe").
//
// Config:
//   "answer": what GET / gives (default "plain"):
//       "digest"          401 with a Digest challenge (stock Antminer)
//       "basic"           401 with a Basic challenge
//       "quorrel"         200, a page naming QuorrelOS
//       "quorrel_login"   200, a page naming QuorrelOS and login.cgi
//       "avalon"          200, a page with a login.cgi form
//       "redirect_https"  307 to https://<address>/ (WhatsMiner)
//       "redirect_http"   307 to http://<address>/x
//       "plain"           200, a page with neither marker
//       "status"          "status" (default 404) with "body"
//   "status", "headers": [[name, value], ...], "body": override the answer's
//   status, add headers, replace the body
//   "body_padding": n  n filler bytes before the body ("padding_after": n
//                      after it, made only as they are sent, so that a page
//                      of any size starts at once); big bodies test the
//                      probe's read cap
//   "chunked": true    the body in chunked framing
class ProbeFamily : public CgminerFamily {
public:
    explicit ProbeFamily(Json config);

    SimHttpResponse handleHttp(const SimHttpRequest& request) override;
    void configure(const Json& patch) override;
    // {"config": ..., "probes": n, "cgminer": <the cgminer state>}
    Json state() const override;

private:
    Json _probeConfig;
    int _probes = 0;
};

}  // namespace device_simulator
