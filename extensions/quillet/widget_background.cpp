/*
 * Attaches an empty view as the background through the call that fits the system version, as
 * container backgrounds exist only from version 17.
 */
#include "extensions/quillet/widget_background.hpp"

namespace quillet {

platform::widgets::View withEmptyBackground(const platform::widgets::View& content,
                                            const platform::SystemVersion& version) {
  if (version.atLeast(17)) return content.containerBackground(platform::widgets::EmptyView());
  return content.background(platform::widgets::EmptyView());
}

}  // namespace quillet
