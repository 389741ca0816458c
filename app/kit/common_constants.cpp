/*
 * Computes shared constants on first use and hands out references to function-local statics, which
 * stay valid until the program ends. The web addresses pass through checkedURL(), which relies on
 * replacingQuery() to tell whether an address is absolute; writeStoreReview() uses the same
 * function to build its address from appStoreURL(). Values taken from the bundle or the sandbox
 * are read once, so later changes to either are not seen.
 */
#include "app/kit/common_constants.hpp"

#include "app/core/app_log_writer.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/sandbox.hpp"

namespace korvane {

namespace {

// Fixed addresses: the maker's pages and the app's page on the store.
constexpr std::string_view kPrivacyPolicy = "https://orrashi.com/korvane/privacy-policy";
constexpr std::string_view kTermsOfUse = "https://apps.store.example/legal/standard-eula";
constexpr std::string_view kDeveloperPage = "https://apps.store.example/developer/orrashi";
constexpr std::string_view kAppStore = "https://apps.store.example/app/korvane";

// A fixed address, checked once: one that is not an absolute URL is a programming error.
std::string checkedURL(std::string_view url) {
  // Only success matters here: the rewritten address is thrown away and the given one returned
  // unchanged.
  if (!replacingQuery(url, "check", "1")) {
    platform::fatalError("Invalid URL: " + std::string(url));
  }
  return std::string(url);
}

}  // namespace

std::optional<std::string> replacingQuery(std::string_view url, std::string_view name,
                                          std::string_view value) {
  const auto schemeEnd = url.find("://");
  // A "://" at the very start means an empty scheme, refused like a missing one.
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) return std::nullopt;
  for (char c : url.substr(0, schemeEnd)) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '+' || c == '-' || c == '.';
    if (!ok) return std::nullopt;
  }
  if (url.find_first_of(" \t\r\n") != std::string_view::npos) return std::nullopt;
  // Cuts at whichever of "?" and "#" comes first, so an address ending in "/p?x=1#top" keeps only
  // the part up to "/p".
  const std::string_view base = url.substr(0, url.find_first_of("?#"));
  // The 3 is the length of "://". For the scheme "https" schemeEnd is 5, so the base must be
  // longer than 8 characters.
  if (base.size() <= schemeEnd + 3) return std::nullopt;  // no host
  // Name and value go in as given, without percent-encoding, so callers must pass text already fit
  // for a query.
  return std::string(base) + "?" + std::string(name) + "=" + std::string(value);
}

std::string makeAppVersionText(const platform::BundleInfo& info) {
  const auto shortVersion = info.shortVersion();
  const auto build = info.build();
  // Both parts are needed: "2.1" and "57" give "2.1 (57)", while either one alone gives an empty
  // text.
  if (!shortVersion || !build) return {};
  return *shortVersion + " (" + *build + ")";
}

bool CommonConstants::hidesStatusBar(const ScreenEnvironment& environment) {
  return environment.isPhone() && !environment.hasSensorHousing;
}

const std::optional<std::filesystem::path>& CommonConstants::logFileURL() {
  // The korvane:: qualifier is needed: the bare name would find this member function, which would
  // re-enter the initialisation of its own static.
  static const std::optional<std::filesystem::path> url =
      korvane::logFileURL(platform::Sandbox::fromEnvironment());
  return url;
}

const std::string& CommonConstants::privacyPolicyURL() {
  static const std::string url = checkedURL(kPrivacyPolicy);
  return url;
}

const std::string& CommonConstants::termsOfUseURL() {
  static const std::string url = checkedURL(kTermsOfUse);
  return url;
}

const std::string& CommonConstants::developerPageURL() {
  static const std::string url = checkedURL(kDeveloperPage);
  return url;
}

const std::string& CommonConstants::appStoreURL() {
  static const std::string url = checkedURL(kAppStore);
  return url;
}

const std::string& CommonConstants::writeStoreReview() {
  static const std::string url = [] {
    // Calling appStoreURL() instead of reading a global makes sure the base address is ready,
    // whichever function is called first.
    auto review = replacingQuery(appStoreURL(), "action", "write-review");
    if (!review) platform::fatalError("Invalid writeStoreReview URL");
    return *review;
  }();
  return url;
}

const std::string& CommonConstants::appVersionText() {
  static const std::string text = makeAppVersionText(platform::BundleInfo::main());
  return text;
}

const std::string& CommonConstants::appName() {
  static const std::string name = [] {
    auto value = platform::BundleInfo::main().name();
    if (!value) platform::fatalError("The bundle has no CFBundleName");
    return *value;
  }();
  return name;
}

}  // namespace korvane
