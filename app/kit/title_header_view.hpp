#pragma once

// TitleHeaderView: a section title registered by class, shown through the header's content
// configuration with a 28-point top margin; always 54 points high.

#include <memory>
#include <string>
#include <string_view>

#include "app/kit/reusable_view.hpp"
#include "platform/graphics/color.hpp"
#include "platform/graphics/font.hpp"
#include "platform/ui/table_view_header_footer_view.hpp"

namespace korvane {

struct TitleHeaderModel {
  std::string text;
  platform::Font font;
  platform::Color color;
};

class TitleHeaderView : public platform::TableViewHeaderFooterView,
                        public ReusableView,
                        public ClassProviderView {
 public:
  using DataType = TitleHeaderModel;
  static constexpr std::string_view typeName = "TitleHeaderView";
  static constexpr double height = 54;            // points
  static constexpr double topContentMargin = 28;  // points

  static platform::Size size(const TitleHeaderModel&, platform::Size container) {
    return {container.width, height};
  }
  void configure(const TitleHeaderModel& model);
};

}  // namespace korvane
