/*
 * Gives registration and loading one shared spelling of a nib's name, so they match.
 */
#include "app/modules/speedometer/speedometer_nibs.hpp"

namespace korvane {

std::string speedometerNibName(std::string_view typeName, platform::UserInterfaceIdiom idiom) {
  return std::string(typeName) + (idiom == platform::UserInterfaceIdiom::pad ? "_pad" : "_phone");
}

}  // namespace korvane
