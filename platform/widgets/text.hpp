#pragma once

#include <string>

#include "platform/widgets/view.hpp"

namespace platform::widgets {

/// A string drawn in the environment's font and foreground colour. It wraps at the width it is
/// offered unless a line limit cuts it; a cut last line ends with an ellipsis.
class Text : public View {
 public:
  explicit Text(std::string string);
  /// At most `lines` lines (0: no limit).
  Text lineLimit(int lines) const;

 private:
  Text(std::string string, int lineLimit);
  std::string string_;
  int lineLimit_ = 0;
};

}  // namespace platform::widgets
