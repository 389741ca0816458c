#pragma once

#include "platform/foundation/system_version.hpp"
#include "platform/widgets/view.hpp"

namespace quillet {

/// Every widget's content gets an empty background: from version 17 as the widget's container
/// background, before as a plain background of the content.
platform::widgets::View withEmptyBackground(const platform::widgets::View& content,
                                            const platform::SystemVersion& version);

/// Whether a configuration that reaches the widget's edges may disable the content margins
/// (version 17 on; before, the system's margins stay).
inline bool canDisableContentMargins(const platform::SystemVersion& version) {
  return version.atLeast(17);
}

}  // namespace quillet
