#pragma once
// The library of analysed manuscripts: one folder per manuscript key under the data
// folder's "library", holding the PDF as dropped ("doc.pdf"), its SHA-256 ("doc.sha256")
// and the front end's record of its analysis ("analysis.json"). A manuscript enters the
// library only with its record: the PDF of a run waits in memory until the record is
// saved, so a file that could not be read, or a run cut short, leaves nothing behind.
// Errors never reach the caller except when a PDF is read back.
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
// At most this many analysed PDFs wait for their records; a new one drops the oldest.
inline constexpr size_t kMaxHeld = 4;

// Data folder / "library", or none when the data folder cannot be resolved.
std::optional<std::filesystem::path> lib_dir();
// The entry folder's name: 16 lower-case hex digits of SipHash-1-3 (zero keys) over
// the key's bytes and a closing 0xFF.
std::string key_hash(const std::string& key);
std::optional<std::filesystem::path> pdf_path(const std::string& key);

// Takes the entry of `key` for this PDF: true when neither the entry nor another run of this
// session holds other bytes under the key, false when one does. The claim is kept in memory
// before the answer, so no other PDF can take the key meanwhile.
[[nodiscard]] bool claim(const std::string& key, const Bytes& pdf);
// Writes the PDF and its SHA-256. Failures are reported on standard error; the caller goes
// on regardless.
void store_pdf(const std::string& key, const Bytes& pdf);
[[nodiscard]] Result<Bytes> load_pdf(const std::string& key);
// The PDF of a run that ended well, kept until the record for its key is saved.
void hold_pdf(const std::string& key, Bytes pdf);
// Writes the PDF held for the key, if any, then the record.
void save_analysis(const std::string& key, const std::string& record);
// Every record that parses, in listing order. Entries holding a PDF and no record
// (left by an earlier version or a crash) are removed on the way: no run has one.
std::vector<Json> load_all();
void delete_entry(const std::string& key);
// Removes what interrupted saves left (in the data folder and every entry); run at
// start, before any save.
void remove_stale_temporaries();

}  // namespace vantorel::library
