#include "context.h"

namespace vantorel::context {

Result<Context> generate() {
  const assets::Asset* page = assets::find("/index.html");
  if (!page) return fail("the front end's page is not embedded");
  if (auto decoded = assets::decode(*page); !decoded) return fail(decoded.error());
  return Context{WindowConfig{}, std::string(assets::content_security_policy()), assets::table()};
}

}  // namespace vantorel::context
