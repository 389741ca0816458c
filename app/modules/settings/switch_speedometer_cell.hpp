#pragma once

// SwitchSpeedometerCell: the choice between the analog and the digital speedometer, side by
// side. Each half shows a small still picture of its speedometer at a sample speed (on a tile of
// the trip page's colour), its title and a check box; a tap on a half reports that kind through
// onSelectionChanged. The cell never changes its own check boxes: the screen stores the choice and
// rebuilds the rows.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/core/speedometer_types.hpp"
#include "app/kit/reusable_view.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/device_profile.hpp"
#include "platform/ui/image_view.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/table_view_cell.hpp"

namespace trellium {
class IUnitsProvider;
}  // namespace trellium

namespace korvane {

class AnalogSpeedometerView;
class DigitalSpeedometerView;

class SwitchSpeedometerCell : public platform::TableViewCell,
                              public ReusableView,
                              public NibLoadableView {
 public:
  /// The chosen kind and how the two pictures are drawn.
  struct Model {
    SpeedometerType type = SpeedometerType::analog;
    int maxScaleValue = 240;  // the analog dial's top value
    std::string unitText;     // the speed unit's title
    bool showsDecimalPoint = false;
    double sampleSpeed = 0;  // metres per second: half the dial's top value
    std::shared_ptr<const trellium::IUnitsProvider> units;  // what the pictures' numbers are in
    /// The device family whose speedometers the pictures show.
    platform::UserInterfaceIdiom idiom = platform::UserInterfaceIdiom::phone;
  };
  using DataType = Model;
  static constexpr std::string_view typeName = "SwitchSpeedometerCell";
  static constexpr double height = 192;  // points

  /// A fresh copy of the nib named after the type, set up as after loading.
  static std::shared_ptr<SwitchSpeedometerCell> loadFromNib();
  /// The nib's builder: the view tree with its outlets and actions connected.
  static std::shared_ptr<SwitchSpeedometerCell> buildNib();
  /// Adds the nib to the app bundle's nibs.
  static void registerNib() { addBuiltNib<SwitchSpeedometerCell>(); }
  static platform::Size size(const Model&, platform::Size container) {
    return {container.width, height};
  }

  void awakeFromNib() override;
  void configure(const Model& model);
  void layoutSubviews() override;

  /// The nib's actions of the two halves.
  void analogAction();
  void digitalAction();

  std::function<void(SpeedometerType)> onSelectionChanged;

  // Outlets.
  std::weak_ptr<platform::Label> analogTitleLabel;
  std::weak_ptr<platform::Label> digitalTitleLabel;
  std::shared_ptr<platform::ImageView> analogCheckboxImageView;
  std::shared_ptr<platform::ImageView> digitalCheckboxImageView;
  std::shared_ptr<platform::View> analogPicture;  // the tile that holds analogPreview
  std::shared_ptr<platform::View> digitalPicture;
  std::shared_ptr<AnalogSpeedometerView> analogPreview;
  std::shared_ptr<DigitalSpeedometerView> digitalPreview;
  std::shared_ptr<platform::Button> analogButton;
  std::shared_ptr<platform::Button> digitalButton;

 private:
  /// Both pictures anew, of the speedometers of the device family `idiom`.
  void showPreviews(platform::UserInterfaceIdiom idiom);

  platform::UserInterfaceIdiom previewIdiom_ = platform::UserInterfaceIdiom::phone;
};

}  // namespace korvane
