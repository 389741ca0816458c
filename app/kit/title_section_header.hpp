#pragma once

// TitleSectionHeader: the section title of a collection (the trip log's sections).

#include <memory>
#include <string>
#include <string_view>

#include "app/kit/reusable_view.hpp"
#include "platform/ui/collection_view_cell.hpp"
#include "platform/ui/label.hpp"

namespace korvane {

class TitleSectionHeader : public platform::CollectionReusableView,
                           public ReusableView,
                           public NibLoadableView,
                           public ClassProviderView {
 public:
  using DataType = std::string;
  static constexpr std::string_view typeName = "TitleSectionHeader";

  /// Registered by class (the trip log registers the nib of the same name for its header kind).
  static ReuseInfo reuseInfo();
  /// The nib's builder: the header with its title label connected.
  static std::shared_ptr<TitleSectionHeader> buildNib();
  /// Adds the nib to the app bundle's nibs.
  static void registerNib() { addBuiltNib<TitleSectionHeader>(); }
  /// A fresh copy of the nib named after the type.
  static std::shared_ptr<TitleSectionHeader> loadFromNib();

  void configure(const std::string& text);
  void layoutSubviews() override;

  std::weak_ptr<platform::Label> titleLabel;  // weak outlet: the header owns it as a subview

 private:
  void ensureLabel();
};

}  // namespace korvane
