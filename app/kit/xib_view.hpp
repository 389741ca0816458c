#pragma once

// XibView: the base of the nib-backed views. Made through make<T>(), which constructs the view
// and then loads its nib, so that a subclass's loadViewFromNib() override is the one that runs
// (a constructor cannot reach it). The nib's first top-level view becomes the content view,
// filling the receiver and stretching with it.

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/ui/device_profile.hpp"
#include "platform/ui/view.hpp"

namespace korvane {

class XibView : public platform::View {
 public:
  using platform::View::View;

  /// Constructs T and loads its nib.
  template <typename T, typename... Args>
  static std::shared_ptr<T> make(Args&&... args) {
    auto view = std::make_shared<T>(std::forward<Args>(args)...);
    static_cast<XibView&>(*view).loadContent();
    return view;
  }

  const std::shared_ptr<platform::View>& contentView() const { return contentView_; }
  void setContentView(std::shared_ptr<platform::View> view) { contentView_ = std::move(view); }

  /// The name of the dynamic type: the nib to load. Subclasses give their own.
  virtual std::string_view typeName() const { return "XibView"; }
  /// The nib's first top-level object when it is a view; the base loads the nib named after the
  /// type with the receiver as owner (a missing nib stops the program).
  virtual std::shared_ptr<platform::View> loadViewFromNib();

  /// The nib name for the two device variants: `base` + "_Pad" on a tablet, "_Phone" elsewhere.
  static std::string deviceNibName(std::string_view base, platform::UserInterfaceIdiom idiom);

 protected:
  /// Loads the nib `name` with the receiver as owner; its first top-level view, if any.
  std::shared_ptr<platform::View> loadNib(const std::string& name);

 private:
  void loadContent();

  std::shared_ptr<platform::View> contentView_;
};

}  // namespace korvane
