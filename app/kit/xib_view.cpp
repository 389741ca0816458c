/*
 * Loading runs as a chain: loadContent() calls the virtual loadViewFromNib(), whose base version
 * passes typeName() to loadNib(), so a subclass can replace the whole load or just the name.
 */
#include "app/kit/xib_view.hpp"

#include "platform/ui/nib.hpp"

namespace korvane {

std::shared_ptr<platform::View> XibView::loadNib(const std::string& name) {
  const auto objects = platform::Nib(name).instantiate(platform::NibOwner(*this));
  return objects.empty() ? nullptr : objects.front();
}

std::shared_ptr<platform::View> XibView::loadViewFromNib() {
  return loadNib(std::string(typeName()));
}

std::string XibView::deviceNibName(std::string_view base, platform::UserInterfaceIdiom idiom) {
  return std::string(base) + (idiom == platform::UserInterfaceIdiom::pad ? "_Pad" : "_Phone");
}

void XibView::loadContent() {
  auto view = loadViewFromNib();
  if (!view) return;
  // The frame is copied once, at load time; the mask below carries later size changes.
  view->setFrame(bounds());
  view->setAutoresizingMask(platform::AutoresizingMask::flexibleWidth |
                            platform::AutoresizingMask::flexibleHeight);
  addSubview(view);
  contentView_ = view;
}

}  // namespace korvane
