#pragma once

// ShownDigits: what a number looks like once the units provider cuts it toward zero to a count
// of fraction digits, known without formatting it. The speedometers compare it with what they
// show and format only when it changes, which for an odometer is once per tenth; the widgets'
// texts do the same.

#include <cstdint>
#include <optional>

namespace korvane {

class ShownDigits {
 public:
  /// The digits of `value` cut to `fractionDigits`, as a whole count of the last place (12.34 at
  /// one digit: 123); nothing for a negative, huge or non-finite value, or a fraction within
  /// rounding noise of a cut, where only the formatter can tell which way it goes.
  static std::optional<std::int64_t> of(double value, int fractionDigits);

  /// True when `value` at `fractionDigits` certainly shows what was last remembered; remembers
  /// it otherwise (an unknown value never matches, so it is always formatted).
  bool unchanged(double value, int fractionDigits);
  /// Forgets what was shown: the next value is formatted whatever it is.
  void forget() { shown_.reset(); }

 private:
  struct Shown {
    std::int64_t digits;
    int fractionDigits;
  };
  std::optional<Shown> shown_;
};

}  // namespace korvane
