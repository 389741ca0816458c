/*
 * Reacts to device turns by swapping the title in or out at once and turning the image later. The
 * notification leads to applyDeviceOrientation(), which reads the orientation itself, updates the
 * title and schedules the rotation. layoutSubviews() takes its cue from the label's text, so an
 * emptied label also resets the insets.
 */
#include "app/kit/bottom_bar_rotated_button.hpp"

#include "platform/foundation/run_loop.hpp"
#include "platform/ui/device.hpp"

namespace korvane {

std::shared_ptr<BottomBarRotatedButton> BottomBarRotatedButton::create(
    const ScreenEnvironment& environment, const platform::Rect& frame) {
  auto button =
      std::make_shared<BottomBarRotatedButton>(Passkey{}, frame, environment.deviceOrientation);
  // The button owns the observer token, so a strong capture in the callback could keep the button
  // alive through its own observation.
  std::weak_ptr<BottomBarRotatedButton> weak = button;
  button->observer_ = environment.notificationCenter->addObserver(
      platform::Device::orientationDidChangeNotification, [weak](const platform::Notification&) {
        if (auto strong = weak.lock()) {
          strong->applyDeviceOrientation();
        }
      });
  return button;
}

BottomBarRotatedButton::BottomBarRotatedButton(Passkey, const platform::Rect& frame,
                                               OrientationSource deviceOrientation)
    : Button(frame), deviceOrientation_(std::move(deviceOrientation)) {}

void BottomBarRotatedButton::applyDeviceOrientation() {
  using platform::DeviceOrientation;
  const auto& label = titleLabel();
  const auto rememberTitle = [&] {
    // Turning from one landscape to the other finds the label already empty; the check keeps that
    // from overwriting the stored title.
    if (!label->text().empty()) storedTitle_ = label->text();
  };
  double angle = 0;
  const DeviceOrientation turnedTo = deviceOrientation_();
  switch (turnedTo) {
    case DeviceOrientation::landscapeRight:
    case DeviceOrientation::landscapeLeft:
      rememberTitle();
      setTitle(std::nullopt, platform::ControlState::normal);
      label->setText("");
      angle = turnedTo == DeviceOrientation::landscapeRight ? -quarterTurn : quarterTurn;
      break;
    case DeviceOrientation::portrait:
      // A title set while in landscape is picked up here before the stored one is written back.
      rememberTitle();
      label->setText(storedTitle_.value_or(""));
      setTitle(storedTitle_, platform::ControlState::normal);
      angle = 0;
      break;
    default:
      // Leaves before anything is scheduled, so the image keeps its last angle when the device is
      // laid flat.
      return;
  }
  std::weak_ptr<BottomBarRotatedButton> weak =
      std::static_pointer_cast<BottomBarRotatedButton>(shared_from_this());
  // The angle is fixed at the time of the change and is absolute, not added to the current one.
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
    // With a 40 by 12 title and a 24 by 24 image, the image insets are {-16, 0, 0, -40} and the
    // title insets {6, -24, -24, 0}, which stack the image above the title.
    imageInsets = {-(title.height + 4), 0, 0, -title.width};
    titleInsets = {6, -picture.width, -picture.height, 0};
  }
  // Set only on a change: setting asks for layout, and equal values must not ask again.
  if (imageEdgeInsets() != imageInsets) setImageEdgeInsets(imageInsets);
  if (titleEdgeInsets() != titleInsets) setTitleEdgeInsets(titleInsets);
}

}  // namespace korvane
