#pragma once

// ViewConfigurator: one row or header as data: the item a view shows and the view type that
// shows it, erased behind IViewConfigurator so a section can mix cell types.

#include <memory>
#include <string>
#include <typeinfo>

#include "app/kit/reusable_view.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/ui/view.hpp"

namespace korvane {

class IViewConfigurator {
 public:
  virtual ~IViewConfigurator() = default;
  /// The reuse info of the view type it configures.
  virtual ReuseInfo reuseInfo() const = 0;
  /// Fills `view`, which must be of the configured type (anything else stops the program).
  virtual void configure(platform::View& view) const = 0;
  /// The view's size in a container of `container` points on a device of the family `idiom`.
  virtual platform::Size size(platform::Size container,
                              platform::UserInterfaceIdiom idiom) const = 0;
};

template <typename V>
class ViewConfigurator final : public IViewConfigurator {
 public:
  using DataType = typename V::DataType;

  explicit ViewConfigurator(DataType item) : item_(std::move(item)) {}
  static std::shared_ptr<ViewConfigurator> create(DataType item) {
    return std::make_shared<ViewConfigurator>(std::move(item));
  }

  const DataType& item() const { return item_; }
  void setItem(DataType item) { item_ = std::move(item); }

  ReuseInfo reuseInfo() const override { return reuseInfoOf<V>(); }

  void configure(platform::View& view) const override {
    auto* typed = dynamic_cast<V*>(&view);
    if (typed == nullptr) {
      platform::fatalError("A configurator of " + std::string(V::typeName) +
                           " was given a view of another type");
    }
    typed->configure(item_);
  }

  platform::Size size(platform::Size container, platform::UserInterfaceIdiom idiom) const override {
    return sizeOf<V>(item_, container, idiom);
  }

 private:
  DataType item_;
};

}  // namespace korvane
