#include "app/kit/bottom_bar_rotated_button.hpp"

#include "app/kit/device_family.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/ui/device.hpp"

namespace korvane {

std::shared_ptr<BottomBarRotatedButton> BottomBarRotatedButton::create(
    platform::NotificationCenter& center, const platform::Rect& frame) {
  auto button = std::make_shared<BottomBarRotatedButton>(Passkey{}, frame);
  std::weak_ptr<BottomBarRotatedButton> weak = button;
  button->observer_ = center.addObserver(platform::Device::orientationDidChangeNotification,
                                         [weak](const platform::Notification&) {
                                           if (auto strong = weak.lock()) {
                                             strong->applyDeviceOrientation();
                                           }
                                         });
  return button;
}

BottomBarRotatedButton::BottomBarRotatedButton(Passkey, const platform::Rect& frame)
    : Button(frame) {}

void BottomBarRotatedButton::applyDeviceOrientation() {
  using platform::DeviceOrientation;
  const auto& label = titleLabel();
  const auto rememberTitle = [&] {
    if (!label->text().empty()) storedTitle_ = label->text();
  };
  double angle = 0;
  switch (currentDevice().orientation()) {
    case DeviceOrientation::landscapeRight:
    case DeviceOrientation::landscapeLeft:
      rememberTitle();
      setTitle(std::nullopt, platform::ControlState::normal);
      label->setText("");
      angle = currentDevice().orientation() == DeviceOrientation::landscapeRight ? -quarterTurn
                                                                                 : quarterTurn;
      break;
    case DeviceOrientation::portrait:
      rememberTitle();
      label->setText(storedTitle_.value_or(""));
      setTitle(storedTitle_, platform::ControlState::normal);
      angle = 0;
      break;
    default:
      return;
  }
  std::weak_ptr<BottomBarRotatedButton> weak =
      std::static_pointer_cast<BottomBarRotatedButton>(shared_from_this());
  platform::RunLoop::main().asyncAfter(rotationDelay, [weak, angle] {
    auto button = weak.lock();
    if (!button) return;
    platform::View::animate(rotationDuration, [&] {
      button->imageView()->setTransform(platform::AffineTransform::rotation(angle));
      button->layoutIfNeeded();
    });
  });
}

void BottomBarRotatedButton::layoutSubviews() {
  Button::layoutSubviews();
  platform::EdgeInsets imageInsets;
  platform::EdgeInsets titleInsets;
  const auto& label = titleLabel();
  if (!label->text().empty()) {
    const platform::Size title = label->frame().size;
    const platform::Size picture = imageView()->frame().size;
    imageInsets = {-(title.height + 4), 0, 0, -title.width};
    titleInsets = {6, -picture.width, -picture.height, 0};
  }
  // Set only on a change: setting asks for layout, and equal values must not ask again.
  if (imageEdgeInsets() != imageInsets) setImageEdgeInsets(imageInsets);
  if (titleEdgeInsets() != titleInsets) setTitleEdgeInsets(titleInsets);
}

}  // namespace korvane
