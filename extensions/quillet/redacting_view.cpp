/*
 * Leaves the choice between the plain and the modified content to an environment reader, because
 * the redaction reasons are known only there and not where the view is built.
 */
#include "extensions/quillet/redacting_view.hpp"

#include "platform/widgets/stacks.hpp"

namespace quillet {

using platform::widgets::EnvironmentValues;
using platform::widgets::View;

View RedactingView(const View& content, std::function<View(const View&)> modifier) {
  return platform::widgets::EnvironmentReader(
      [content, modifier = std::move(modifier)](const EnvironmentValues& environment) {
        return environment.redactionReasons.empty() ? content : modifier(content);
      });
}

}  // namespace quillet
