#include "platform/foundation/preferred_languages.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/foundation/operating_system.hpp"

namespace platform {
namespace {

TEST(PreferredLanguagesTest, FromTheEnvironmentAsLanguageTags) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    std::vector<std::string> tags;
  };
  const Case cases[] = {
      {"LANGUAGE lists them in order",
       {{"LANGUAGE", "de_DE:en:fr_CA"}, {"LANG", "it_IT.UTF-8"}},
       {"de-DE", "en", "fr-CA"}},
      {"an empty LANGUAGE defers to the locale",
       {{"LANGUAGE", ""}, {"LANG", "it_IT.UTF-8"}},
       {"it-IT"}},
      {"LC_ALL before LC_MESSAGES and LANG",
       {{"LC_ALL", "sv_SE.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "en_US"}},
       {"sv-SE"}},
      {"LC_MESSAGES before LANG", {{"LC_MESSAGES", "pt_BR.UTF-8"}, {"LANG", "en_US"}}, {"pt-BR"}},
      {"C and POSIX name no language", {{"LANGUAGE", "C:POSIX"}, {"LANG", "C.UTF-8"}}, {}},
      // Only a language tag comes out of these variables, whatever else they hold.
      {"text that is no locale is left out",
       {{"LANGUAGE", "postgresql://u:secret@host/db:en"}, {"LANG", "/home/rider"}},
       {"en"}},
      {"nothing set", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto tags = preferredLanguages([&](const char* name) -> std::optional<std::string> {
      const auto it = c.environment.find(name);
      if (it == c.environment.end()) return std::nullopt;
      return it->second;
    });
    EXPECT_EQ(tags, c.tags);
  }
}

TEST(PreferredLanguagesTest, DisplayNameIsInTheLocaleItself) {
  EXPECT_EQ(localeDisplayName(Locale("de_DE")), "Deutsch (Deutschland)");
  EXPECT_EQ(localeDisplayName(Locale("en_US")), "English (United States)");
}

TEST(OperatingSystemTest, NameAndVersionFromTheReleaseFile) {
  struct Case {
    const char* text;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
       "VERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\nID=debian\n",
       "Debian GNU/Linux 12"},
      {"NAME=Arch\nID=arch\n", "Arch"},  // no version: the name
      {"NAME='Alpine'\nVERSION=\"3.19 \\\"edge\\\"\"\n", "Alpine 3.19 \"edge\""},  // quotes read
      {"# comment\nVERSION_ID=9\n", "Linux 9"},  // the name defaults to Linux
      {"ID=unknown\n", std::nullopt},            // neither: nothing
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(osReleaseName(c.text), c.name) << c.text;
  }
  EXPECT_FALSE(operatingSystemText().empty());
}

}  // namespace
}  // namespace platform
