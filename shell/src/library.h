#pragma once
// The library of analysed manuscripts: each PDF with the front end's record of it.
#include <cstdint>
#include <string>
#include <vector>

#include "util/result.h"

namespace vantorel::library {

using Bytes = std::vector<uint8_t>;

inline constexpr const char* kNotStored =
    "This manuscript's file is no longer stored. Re-open the PDF to analyze it again.";

// Failures are reported on standard error; the caller goes on regardless.
void store_pdf(const std::string& key, const Bytes& pdf);
Result<Bytes> load_pdf(const std::string& key);

}  // namespace vantorel::library
