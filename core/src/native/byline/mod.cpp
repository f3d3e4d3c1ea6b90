// Stand-in until the byline reader lands: no author block is read, so the keyed
// affiliations the authors stage looks up are empty.
#include "native/byline/mod.h"

namespace vantorel::native::byline {

parsed::Byline read(const pages::Texts&, const pages::Runs&) { return {}; }

}  // namespace vantorel::native::byline
