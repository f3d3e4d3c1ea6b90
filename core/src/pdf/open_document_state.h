#pragma once
// The insides of an open document, shared by its own calls and the rasterization.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pdf/binding.h"
#include "pdf/open_document.h"
#include "pdf/text.h"

namespace vantorel::pdf {

// A page and its text layer (none when it cannot be loaded).
struct OpenDocument::OpenPage {
  Page page;
  std::optional<TextPage> text;
};

// Released in reverse, under the lock: the pages before the document, the document before
// the engine, the engine before the bytes.
struct OpenDocument::State {
  ~State() { binding.hold(); }

  Bytes bytes;
  Binding binding;
  Document doc;
  std::vector<std::optional<std::string>> raw;  // each page's plain text, once read
  std::map<uint32_t, ligatures::Repair> repairs;
  // What the rasteriser read beside each page while it had the page open: the heading
  // signals of the pages so far, and each page's links and unrepaired words.
  std::optional<SignalScan> scan;
  std::optional<HeadingSignals> signals;
  std::vector<std::optional<std::vector<OrcidLink>>> links;
  std::vector<std::optional<std::vector<TextRun>>> words;
  // Pages opened for their plain text before the rasteriser ran, kept for it so that each
  // page's text layer is loaded once.
  std::vector<std::optional<OpenPage>> held;
  bool rasterized = false;
};

}  // namespace vantorel::pdf
