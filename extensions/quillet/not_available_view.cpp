/*
 * Delays the lookup of a text until the environment is known, so callers need no bundle at hand.
 */
#include "extensions/quillet/not_available_view.hpp"

#include "platform/widgets/resource_bundle.hpp"
#include "platform/widgets/stacks.hpp"
#include "platform/widgets/text.hpp"

namespace quillet {

using platform::widgets::EnvironmentValues;
using platform::widgets::View;

View LocalizedText(std::string key) {
  // The key is copied because the reader may run after this function returns.
  return platform::widgets::EnvironmentReader([key](const EnvironmentValues& environment) -> View {
    return platform::widgets::Text(environment.bundle->localized(key));
  });
}

View NotAvailableView() {
  return LocalizedText("NotAvailable");
}

}  // namespace quillet
