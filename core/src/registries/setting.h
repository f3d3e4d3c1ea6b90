#pragma once
// A process-wide value that a test may replace for a scope (the registries'
// addresses, the clocks and the sleeper).
#include <mutex>
#include <utility>

namespace vantorel::registry {

template <class T>
class Setting {
 public:
  explicit Setting(T value = T{}) : value_(std::move(value)) {}
  T get() const {
    std::lock_guard lock(mu_);
    return value_;
  }
  T exchange(T value) {
    std::lock_guard lock(mu_);
    return std::exchange(value_, std::move(value));
  }

 private:
  mutable std::mutex mu_;
  T value_;
};

// Installs a value until the scope ends; the earlier one then comes back.
template <class T, Setting<T>& (*Slot)()>
class SettingScope {
 public:
  explicit SettingScope(T value) : saved_(Slot().exchange(std::move(value))) {}
  ~SettingScope() { Slot().exchange(std::move(saved_)); }
  SettingScope(const SettingScope&) = delete;
  SettingScope& operator=(const SettingScope&) = delete;

 private:
  T saved_;
};

}  // namespace vantorel::registry
