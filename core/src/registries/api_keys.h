#pragma once
// The user's registry keys: from an environment variable, else the key file
// "api-keys.json" in the application's data folder. Key values are secrets: they are
// never logged, returned to the window or put into an error text.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "registries/client.h"
#include "util/json.h"
#include "util/result.h"

namespace vantorel::api_keys {

// None when there is no home folder.
std::optional<std::filesystem::path> path();
// The parsed key file; none when it is missing, unreadable or not JSON.
std::optional<Json> file();
// The variable when set (even blank), else the file's member of that name; trimmed,
// and none when empty.
std::optional<std::string> read(const char* env_var, const char* member);

// The request with the query pair `api_key` set to the user's OpenAlex key when one
// is available; unchanged otherwise.
registry::Request with_openalex(registry::Request request);

// {"openalex": bool, "semanticScholar": bool}: whether each key is available.
Json set_fields();

// Stores the trimmed key of "openalex" or "semanticScholar" (an empty key removes it).
// The file is written owner-only from the start and replaced in one step.
[[nodiscard]] Status save(std::string_view service, std::string_view key);

}  // namespace vantorel::api_keys
