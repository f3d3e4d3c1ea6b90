#pragma once
// Download of one file into place: .part file, announced-length check, SHA-256 check.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "util/result.h"

namespace vantorel::fetch {

// (bytes written so far, announced length or 0), after every chunk written.
using Progress = std::function<void(uint64_t written, uint64_t expected)>;

// Downloads `url` to `dest`, then checks its digest against `expected_sha256`
// (hex, any case, surrounding white space ignored); a mismatch deletes `dest`.
[[nodiscard]] Status download_file_checked(const std::string& url, const std::filesystem::path& dest,
                             const std::string& expected_sha256, const Progress& progress);

// The transfer alone: the body goes to `dest` with its last extension replaced
// by "part", and is renamed to `dest` once complete. Redirects are followed and
// there is no overall time limit.
[[nodiscard]] Status download_file(const std::string& url, const std::filesystem::path& dest, const Progress& progress);

// SHA-256 of a file's content as 64 lower-case hex digits.
[[nodiscard]] Result<std::string> sha256_file(const std::filesystem::path& path);

}  // namespace vantorel::fetch
