#pragma once
// The process-wide store of the current run's page images, served through "vtpage".
#include <cstdint>
#include <vector>

#include "scheme.h"

namespace vantorel::pagestore {

using Bytes = std::vector<uint8_t>;

// Starts a new generation for this PDF and scale; images of older ones are dropped.
uint64_t begin(Bytes pdf, float scale);
// Keeps the image only while its generation is current.
void put(uint64_t generation, uint32_t page, Bytes png);
uint64_t generation();

// Answers one "vtpage" request from a thread of its own.
void handle_request(scheme::Request request, scheme::Responder respond);

}  // namespace vantorel::pagestore
