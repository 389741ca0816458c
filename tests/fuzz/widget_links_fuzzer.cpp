// The sidecar quillet writes beside a rendered widget (X.links.json) and reads back to resolve
// a tap, over any bytes: a tap lands on a link, on the widget's URL, or on nothing, or the
// sidecar is refused with a short reason; re-writing the sidecar's JSON does not move a tap;
// and a sidecar the host writes sends a tap inside a link to that link and one outside it to
// the widget's URL.
//
// Input layout: two 16-bit numbers, the tap's x and y in eighths of a point; the rest is the
// sidecar.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/json.hpp"
#include "platform/widgets/widget_host.hpp"
#include "tests/fuzz/fuzz_check.hpp"

using korvane::fuzz::check;
namespace json = platform::json;
namespace widgets = platform::widgets;

namespace {

double pointsAt(const std::uint8_t* bytes) {
  return static_cast<std::int16_t>(bytes[0] << 8 | bytes[1]) / 8.0;
}

// Where `tap` lands on a sidecar that must decode.
std::optional<std::string> targetOf(std::string_view sidecar, platform::Point tap) {
  const auto target = widgets::tapTarget(sidecar, tap);
  check(target.ok(), "a sidecar that decoded once decodes again");
  return target ? *target : std::nullopt;
}

// Writes a sidecar with one link named by `url` around `tap` and checks where taps land.
void checkWrittenSidecar(const std::string& url, platform::Point tap) {
  widgets::WidgetRendering rendering;
  rendering.displayList.links.push_back(
      widgets::LinkRegion{platform::Rect::make(tap.x - 5, tap.y - 5, 10, 10), url});
  rendering.displayList.widgetURL = "widget://fallback";
  std::string sidecar;
  try {
    sidecar = rendering.sidecarJSON();
  } catch (const json::EncodeError&) {
    return;  // a URL that is not UTF-8 text is never written
  }
  check(targetOf(sidecar, tap) == url, "a tap inside a link opens it");
  check(targetOf(sidecar, platform::Point{tap.x + 50, tap.y}) == "widget://fallback",
        "a tap beside every link opens the widget's URL");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const platform::Point tap{pointsAt(data), pointsAt(data + 2)};
  const std::string_view sidecar(reinterpret_cast<const char*>(data) + 4, size - 4);

  const auto target = widgets::tapTarget(sidecar, tap);
  if (!target) {
    check(!target.error().empty() && target.error().size() < 400,
          "a refused sidecar says why, briefly");
  } else {
    const std::string rewritten = json::dump(json::parse(sidecar));
    check(targetOf(rewritten, tap) == *target, "re-writing a sidecar moves no tap");
  }
  checkWrittenSidecar(std::string(sidecar.substr(0, 64)), tap);
  return 0;
}
