#include "native/citations.h"

namespace vantorel::native::citations {

// Stand-ins until the citation reader lands: no list start is read and no marker found.
ListStart ListStart::from_entries(std::span<const lines::PageRuns>, uint32_t, std::span<const bibliography::Entry>) {
  return {};
}

std::vector<Marker> markers(std::span<const lines::PageRuns>, const pages::Texts&, const std::optional<ListStart>&,
                            uint32_t, std::optional<pages::PageTop>) {
  return {};
}

}  // namespace vantorel::native::citations
