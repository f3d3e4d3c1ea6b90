#pragma once
#include <string>

namespace vantorel::inspect {

std::string usage();
// args[0] is the sub-command.
int run(int argc, char** argv);

}  // namespace vantorel::inspect
