#pragma once
// The model commands of the front end.
namespace vantorel::chat {

// Asks the model server to load the model (one short request); the result is
// ignored. Blocking: "warm_model" and every analysis run it on a thread of its own.
void warm();

}  // namespace vantorel::chat
