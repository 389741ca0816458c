#pragma once

// Ownership of GMime's reference-counted objects inside platform/mail (GMime's headers are
// visible to this library only).

#include <gmime/gmime.h>

#include <memory>

namespace platform::mail_detail {

struct GObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};

/// Holds one reference to a GObject and drops it when it goes.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectRelease>;

}  // namespace platform::mail_detail
