/*
 * Copies style records onto platform controls; nothing is kept between calls, so a changed style
 * needs another decorate(). For the navigation bar the gradient is rendered once to an image,
 * which goes with the same fonts and colours into both the standard and the scroll-edge
 * appearance. The switch and the activity indicator get their values directly, partly on the
 * control and partly on its layer.
 */
#include "app/kit/decorators.hpp"

#include "app/kit/navigation_bar_gradient.hpp"
#include "app/kit/view_extensions.hpp"

namespace korvane {

void NavigationDecorator::decorate(platform::NavigationBar& bar, const NavigationBarStyle& style,
                                   const platform::Screen& screen) {
  platform::TextAttributes title;
  title.font = style.titleFont;
  platform::TextAttributes largeTitle;
  largeTitle.font = style.largeTitleFont;

  // Stays null when the style draws no gradient or the rendering yields nothing; both appearances
  // are then transparent with no image.
  std::shared_ptr<const platform::Image> background;
  if (style.drawsGradient) {
    // The height is the bar's at this moment, so the bar needs its frame before this call.
    auto gradient = NavigationBarGradient::create(
        platform::Rect::make(0, 0, screen.bounds().width(), bar.frame().height()));
    if (auto rendered = renderedImage(*gradient, screen.scale())) {
      // With no fixed edges, the whole image stretches if the bar later changes height.
      background =
          rendered->resizable(platform::EdgeInsets::zero(), platform::ResizingMode::stretch);
    }
  }

  platform::NavigationBarAppearance standard;
  standard.configureWithTransparentBackground();
  standard.backgroundImage = background;
  standard.titleTextAttributes = title;
  standard.largeTitleTextAttributes = largeTitle;
  standard.titleColor = style.textColor;
  standard.hasBackgroundEffect = false;
  bar.setStandardAppearance(standard);

  // The platform is declared at version 15 or later, so the scroll edge shows the image too.
  platform::NavigationBarAppearance scrollEdge;
  scrollEdge.configureWithTransparentBackground();
  scrollEdge.backgroundImage = background;
  scrollEdge.titleTextAttributes = title;
  scrollEdge.largeTitleTextAttributes = largeTitle;
  scrollEdge.titleColor = style.textColor;
  bar.setScrollEdgeAppearance(scrollEdge);

  bar.setPrefersLargeTitles(style.prefersLargeTitles);
  bar.setTintColor(style.tintColor);
}

void SwitchDecorator::decorate(platform::Switch& control, const SwitchStyle& style) {
  control.layer()->setBorderWidth(style.borderWidth);
  control.layer()->setBorderColor(style.borderColor);
  control.setTintColor(style.tintColor);
  control.layer()->setCornerRadius(style.cornerRadius);
  control.setOnTintColor(style.onTintColor);
  control.setBackgroundColor(style.backgroundColor);
  control.setThumbTintColor(style.thumbTintColor);
}

void ActivityIndicatorDecorator::decorate(platform::ActivityIndicatorView& indicator,
                                          const ActivityIndicatorStyle& style) {
  indicator.setStyle(style.indicatorStyle);
  indicator.setHidesWhenStopped(style.hidesWhenStopped);
  // A size of 0 by 0 keeps the current frame. Otherwise the origin stays: an indicator at (10, 20)
  // styled 40 by 40 gets (10, 20, 40, 40).
  if (style.width != 0 || style.height != 0) {
    const platform::Rect frame = indicator.frame();
    indicator.setFrame(platform::Rect::make(frame.x(), frame.y(), style.width, style.height));
  }
  indicator.layer()->setCornerRadius(style.cornerRadius);
  indicator.setBackgroundColor(style.backgroundColor);
}

}  // namespace korvane
