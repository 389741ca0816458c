/*
 * Builds the text in one depth-first walk: each view appends its own line to a shared string
 * before its subviews append theirs, one level deeper. Flags appear only when they depart from the
 * ordinary state, so a bare line means a visible, opaque, untransformed view that takes touches.
 */
#include "tests/support/view_description.hpp"

#include <cxxabi.h>
#include <fmt/format.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/ui/view.hpp"

namespace korvane::testing_support {

namespace {

using platform::Rect;
using platform::View;

std::string typeName(const View& view) {
  const char* mangled = typeid(view).name();
  int status = 0;
  // __cxa_demangle allocates with malloc, so the buffer goes back through free.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? demangled.get() : mangled;
}

void describe(const View& view, int depth, std::string& out) {
  const Rect f = view.frame();
  // The empty string padded to depth * 2 makes the indent: depth 2 gives four spaces.
  out += fmt::format("{:{}}{} frame=({:g}, {:g}, {:g}, {:g})", "", depth * 2, typeName(view), f.x(),
                     f.y(), f.width(), f.height());
  if (!view.accessibilityIdentifier().empty()) out += " id=" + view.accessibilityIdentifier();
  if (view.isHidden()) out += " hidden";
  if (view.alpha() < 1) out += fmt::format(" alpha={:g}", view.alpha());
  if (!view.isUserInteractionEnabled()) out += " interaction=off";
  if (!view.transform().isIdentity()) out += " transformed";
  out += '\n';
  for (const auto& sub : view.subviews()) describe(*sub, depth + 1, out);
}

}  // namespace

std::string recursiveDescription(const View& root) {
  std::string out;
  describe(root, 0, out);
  return out;
}

}  // namespace korvane::testing_support
