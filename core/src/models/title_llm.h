#pragma once
// The manuscript's title read by the text model from the first pages, kept only when it
// passes the acceptance test against them.
#include <string>
#include <string_view>

#include "models/llm.h"
#include "native/pages.h"

namespace vantorel::title_llm {

// The model's title when accepted, else the rules title.
std::string read(const llm::VlmConfig& cfg, const pages::Runs& runs, std::string_view rules_title);

}  // namespace vantorel::title_llm
