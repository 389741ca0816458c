#pragma once

// SwitchIndicatorCell: a title and an on/off switch. A flip of the switch is reported through
// onSwitchChanged, which the owning data source installs after each dequeue.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/kit/reusable_view.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/switch_control.hpp"
#include "platform/ui/table_view_cell.hpp"

namespace korvane {

class SwitchIndicatorCell : public platform::TableViewCell,
                            public ReusableView,
                            public NibLoadableView {
 public:
  struct Model {
    double height = 44;  // points
    std::string title;
    bool isOn = false;
  };
  using DataType = Model;
  static constexpr std::string_view typeName = "SwitchIndicatorCell";

  /// A fresh copy of the nib named after the type, set up as after loading.
  static std::shared_ptr<SwitchIndicatorCell> loadFromNib();
  /// The nib's builder: the view tree with its outlets connected.
  static std::shared_ptr<SwitchIndicatorCell> buildNib();
  /// Adds the nib to the app bundle's nibs.
  static void registerNib() { addBuiltNib<SwitchIndicatorCell>(); }
  static platform::Size size(const Model& model, platform::Size container) {
    return {container.width, model.height};
  }

  void awakeFromNib() override;
  void configure(const Model& model);
  /// The action connected to the switch's value change.
  void switchButtonAction();
  void layoutSubviews() override;

  std::shared_ptr<platform::Label> titleLabel;
  std::shared_ptr<platform::Switch> switchButton;
  std::function<void(bool)> onSwitchChanged;
};

}  // namespace korvane
