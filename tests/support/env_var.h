#pragma once
// An environment variable set for the life of a scope; the old value (or its absence) comes back.
#include <cstdlib>
#include <optional>
#include <string>

namespace vantorel::test {

struct EnvVar {
  EnvVar(const char* name, const std::string& value) : name(name) {
    if (const char* old = std::getenv(name)) saved = old;
    setenv(name, value.c_str(), 1);
  }
  ~EnvVar() {
    if (saved)
      setenv(name, saved->c_str(), 1);
    else
      unsetenv(name);
  }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;
  const char* name;
  std::optional<std::string> saved;
};

}  // namespace vantorel::test
