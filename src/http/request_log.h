#pragma once
// What the journal is told about an HTTP request that has ended: its host,
// status, redirect host, error text, server date and size. Never its path,
// query or body, which may carry a token or the user's name.
#include <string>
#include <vector>

#include "base/step_log.h"
#include "http/http_manager.h"

struct HttpTarget;

// The host of an address or a target, as UTF-8, without user information;
// empty when it names none.
std::string HostOf(std::u16string_view url);
std::string HostOf(const HttpTarget& target);

// One phrase: "status 200", "redirect (302) to portal.example", "status
// 404", "failed: SSL certificate problem: ...", "no answer in time".
std::string RequestOutcome(const CREZOraHttpMgr& manager, bool succeeded);

// NVX_URL_HOST, then those of the answer that are known: NVX_HTTP_STATUS,
// NVX_REDIRECT_HOST, NVX_ERROR, NVX_LAST_MODIFIED, NVX_BYTES.
std::vector<LogField> RequestFields(const CREZOraHttpMgr& manager, const HttpTarget& target);
