#pragma once
// The library of analysed manuscripts: one folder per manuscript key under the data
// folder's "library", holding the PDF as dropped ("doc.pdf"), its SHA-256 ("doc.sha256")
// and the front end's record of its analysis ("analysis.json"). Errors never reach the
// caller except when a PDF is read back.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "util/json.h"
#include "util/result.h"

namespace vantorel::library {

using Bytes = std::vector<uint8_t>;

inline constexpr const char* kNotStored =
    "This manuscript's file is no longer stored. Re-open the PDF to analyze it again.";
inline constexpr const char* kNoDataDir = "no app data dir";
// An entry without a record is pruned once its PDF is older than this.
inline constexpr int64_t kPruneAfterSeconds = 86'400;

// Data folder / "library", or none when the data folder cannot be resolved.
std::optional<std::filesystem::path> lib_dir();
// The entry folder's name: 16 lower-case hex digits of SipHash-1-3 (zero keys) over
// the key's bytes and a closing 0xFF.
std::string key_hash(const std::string& key);
std::optional<std::filesystem::path> pdf_path(const std::string& key);

// Takes the entry of `key` for this PDF: true when the entry is free or already holds these
// very bytes, false when it holds another PDF. The bytes' SHA-256 is kept beside the PDF
// ("doc.sha256") and written before the answer, so no other PDF can take the entry meanwhile.
[[nodiscard]] bool claim(const std::string& key, const Bytes& pdf);
// Failures are reported on standard error; the caller goes on regardless.
void store_pdf(const std::string& key, const Bytes& pdf);
[[nodiscard]] Result<Bytes> load_pdf(const std::string& key);
void save_analysis(const std::string& key, const std::string& record);
// Every record that parses, in listing order; entries without a record whose PDF
// is more than a day old are removed on the way.
std::vector<Json> load_all();
void delete_entry(const std::string& key);

}  // namespace vantorel::library
