#pragma once

// Layout nodes of the containers (the view layer's internals).

#include <memory>

#include "platform/widgets/layout_node.hpp"

namespace platform::widgets::detail {

std::unique_ptr<LayoutNode> makeZStackNode(Alignment alignment, LayoutNodes children);

}  // namespace platform::widgets::detail
