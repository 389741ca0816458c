#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace korvane {

/// The raw texts of an enumeration whose cases are numbered 0..N-1 in declaration order, for
/// enumerations that stand for names of resources (localisation keys, image assets).
template <typename Enum, std::size_t N>
class RawValueTable {
 public:
  constexpr explicit RawValueTable(std::array<std::string_view, N> raw) : raw_(raw) {
    for (std::size_t i = 0; i < N; ++i) cases_[i] = static_cast<Enum>(i);
  }

  constexpr std::string_view rawValue(Enum value) const {
    return raw_[static_cast<std::size_t>(value)];
  }

  /// The case whose raw text equals `raw` exactly, or nothing. A linear search: these lookups
  /// happen when a screen is built, not per frame.
  constexpr std::optional<Enum> find(std::string_view raw) const {
    for (std::size_t i = 0; i < N; ++i) {
      if (raw_[i] == raw) return cases_[i];
    }
    return std::nullopt;
  }

  std::span<const Enum> all() const { return cases_; }
  static constexpr std::size_t size() { return N; }

 private:
  std::array<std::string_view, N> raw_;
  std::array<Enum, N> cases_{};
};

}  // namespace korvane
