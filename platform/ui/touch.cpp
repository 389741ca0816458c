/*
 * Converts the stored window points when asked, so the result follows the view's position at that
 * moment.
 */
#include "platform/ui/touch.hpp"

#include "platform/ui/view.hpp"

namespace platform {

Point Touch::location(const View* in) const {
  return in == nullptr ? location_ : in->convertFrom(location_, nullptr);
}

Point Touch::previousLocation(const View* in) const {
  return in == nullptr ? previous_ : in->convertFrom(previous_, nullptr);
}

}  // namespace platform
