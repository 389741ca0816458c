#include "app/kit/active_type.hpp"

namespace korvane {

namespace {
// The expressions of the built-in kinds. A mention may follow a full stop; a hashtag may not.
const std::string kMentionPattern = R"((?:^|\s|$|[.])@[\p{L}0-9_]*)";
const std::string kHashtagPattern = R"((?:^|\s|$)#[\p{L}0-9_]*)";
const std::string kURLPattern =
    "(^|[\\s.:;?\\-\\]<\\(])((https?://|www\\.|pic\\.)[-\\w;/?:@&=+$\\|\\_.!~*\\|'()\\[\\]%#,"
    "\u263A]+[\\w/#](\\(\\))?)(?=$|[\\s',\\|\\(\\).:;?\\-\\[\\]>\\)])";
}  // namespace

const std::string& ActiveType::pattern() const {
  switch (kind_) {
    case Kind::mention:
      return kMentionPattern;
    case Kind::hashtag:
      return kHashtagPattern;
    case Kind::url:
      return kURLPattern;
    case Kind::custom:
      break;
  }
  return custom_;
}

}  // namespace korvane
