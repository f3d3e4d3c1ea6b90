#pragma once
// Semantic Scholar's pacing: its requests start at least 1.1 seconds apart across
// the whole process, and carry the user's key when one is set.
#include "registries/client.h"

namespace vantorel::s2 {

// Waits for its turn (holding the pacing lock across the wait, so concurrent callers
// queue), then adds `x-api-key` when the user has a Semantic Scholar key.
registry::Request prepare(registry::Request request);

}  // namespace vantorel::s2
