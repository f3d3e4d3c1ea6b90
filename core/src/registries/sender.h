#pragma once
// The shared registry sender (up to three attempts, the waits the registry asks
// for, the key or pacing a registry needs) and the OpenAlex allowance clock.
#include <cstdint>
#include <initializer_list>
#include <expected>
#include <optional>
#include <string_view>

#include "registries/client.h"
#include "registries/openalex.h"
#include "util/http.h"
#include "util/json.h"

namespace vantorel::openalex {

// `service` is the registry's display name ("OpenAlex", "Semantic Scholar", "ORCID",
// "PubMed"), which begins its failure texts. "OpenAlex" requests get the user's key and
// feed the allowance clock; "Semantic Scholar" requests are paced and get theirs.
// Answers a response whose status is below 400, else the failure for the user.
std::expected<util::http::Response, LookupError> send(registry::Request request, std::string_view service);

// `send`, then the body read as JSON ("{service} sent an unreadable answer: …").
std::expected<Json, LookupError> fetch_json(registry::Request request, std::string_view service);

// The body read as JSON ("{service} sent an unreadable answer: …").
std::expected<Json, LookupError> read_json(std::string_view body, std::string_view service);

// One attempt, outside the shared sender (no retries, keys or pacing), for the
// registries asked once: a 429 is busy, any other status from 400 to 599 is
// "{service} answered with an error: …" unless it is one of `kept`, which come back
// for the caller to read.
std::expected<util::http::Response, LookupError> send_single(const registry::Request& request,
                                                             std::string_view service,
                                                             std::initializer_list<long> kept = {});

// Moves the allowance clock by one OpenAlex answer: a 429 may set it, a 2xx clears it.
void note_allowance(const util::http::Head& head);

// Whole seconds since the Unix epoch until which OpenAlex said the allowance is
// spent, while that time lies ahead; nothing otherwise.
std::optional<uint64_t> allowance_spent_until();

}  // namespace vantorel::openalex
