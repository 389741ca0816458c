#include "app/kit/title_header_view.hpp"

namespace korvane {

void TitleHeaderView::configure(const TitleHeaderModel& model) {
  // The platform offers list content configurations, so only the modern branch is needed.
  platform::ListContentConfiguration configuration = defaultContentConfiguration();
  configuration.text = model.text;
  configuration.font = model.font;
  configuration.textColor = model.color;
  configuration.directionalLayoutMargins.top = topContentMargin;
  setContentConfiguration(configuration);
}

}  // namespace korvane
