#pragma once

#include <functional>

#include "platform/widgets/view.hpp"

namespace quillet {

/// `content` as it is while nothing is redacted; under any redaction reason, what `modifier`
/// makes of it (the quick-start buttons hide their images so).
platform::widgets::View RedactingView(
    const platform::widgets::View& content,
    std::function<platform::widgets::View(const platform::widgets::View&)> modifier);

}  // namespace quillet
