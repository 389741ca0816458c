#pragma once

#include <cstdint>

namespace platform::widgets {

/// Why content is drawn redacted: a set of reasons. Views compare whole sets ("exactly the
/// placeholder reason"), so equality is the set's, not membership.
class RedactionReasons {
 public:
  constexpr RedactionReasons() = default;
  static constexpr RedactionReasons placeholder() { return RedactionReasons(kPlaceholder); }
  static constexpr RedactionReasons privacy() { return RedactionReasons(kPrivacy); }

  constexpr bool empty() const { return bits_ == 0; }
  constexpr bool contains(RedactionReasons other) const {
    return (bits_ & other.bits_) == other.bits_;
  }
  constexpr RedactionReasons operator|(RedactionReasons other) const {
    return RedactionReasons(bits_ | other.bits_);
  }
  constexpr bool operator==(const RedactionReasons&) const = default;

 private:
  static constexpr std::uint8_t kPlaceholder = 1;
  static constexpr std::uint8_t kPrivacy = 2;
  constexpr explicit RedactionReasons(std::uint8_t bits) : bits_(bits) {}
  std::uint8_t bits_ = 0;
};

}  // namespace platform::widgets
