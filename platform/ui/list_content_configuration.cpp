/*
 * Supplies the preset look of a grouped section header, leaving the text empty for the caller to
 * fill in.
 */
#include "platform/ui/list_content_configuration.hpp"

namespace platform {

ListContentConfiguration ListContentConfiguration::groupedHeader() {
  ListContentConfiguration configuration;
  configuration.font = Font::fallback(13);
  configuration.textColor = Color{0.42, 0.42, 0.44, 1};
  configuration.directionalLayoutMargins = DirectionalEdgeInsets{17, 16, 6, 16};
  return configuration;
}

}  // namespace platform
