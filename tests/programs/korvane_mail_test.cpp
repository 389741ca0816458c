// The support mail through the korvane host: the settings tab, About, Email Support, and the
// composer answered by a step; the mail lands in the outbox the host names, or the device says it
// cannot send mail.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/files.hpp"
#include "platform/mail/testing/parsed_mail.hpp"
#include "tests/programs/korvane_child.hpp"

namespace {

using korvane::testing_support::Child;

class KorvaneMailTest : public ::testing::Test {
 protected:
  /// The arguments of a first run in a data folder of its own that consents on the welcome page
  /// and opens the support mail.
  std::vector<std::string> arguments(const std::string& name, std::vector<std::string> more) const {
    std::vector<std::string> all = {"--data-dir",
                                    (folder / ("data-" + name)).string(),
                                    "--consent",
                                    "--step",
                                    "0:answer:Action__Accept",
                                    "--step",
                                    "1:tab:2",
                                    "--step",
                                    "2:tap:Settings__About",
                                    "--step",
                                    "3:tap:About__EmailSupport",
                                    "--run-for",
                                    "6",
                                    "--speed",
                                    "max"};
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }
  std::string errText() const { return platform::files::read(folder / "stderr.txt").value_or(""); }

  platform::files::ScratchDirectory scratch{"korvane-mail"};
  const std::filesystem::path& folder = scratch.path();
};

TEST_F(KorvaneMailTest, TheComposerAnswersWriteIntoTheOutbox) {
  struct Case {
    const char* answer;
    const char* said;
    int sent, drafts;
  };
  const Case cases[] = {
      {"send", "answered send: mail sent", 1, 0},
      {"save", "answered save: mail saved", 0, 1},
      {"cancel", "answered cancel: mail cancelled", 0, 0},
      {"fail", "answered fail: mail failed", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const auto outbox = folder / (std::string("outbox-") + c.answer);
    const auto shots = folder / (std::string("shots-") + c.answer);
    Child child(arguments(c.answer, {"--mail-outbox", outbox.string(), "--mail-from",
                                     "rider@example.org", "--screenshots", shots.string(), "--step",
                                     std::string("4:answer:") + c.answer}),
                folder / "stderr.txt");
    ASSERT_EQ(child.finish(), 0) << child.output() << errText();
    EXPECT_TRUE(child.saw(c.said)) << child.output();
    const auto sent = platform::testing::mailFilesIn(outbox);
    EXPECT_EQ(static_cast<int>(sent.size()), c.sent);
    EXPECT_EQ(static_cast<int>(platform::testing::mailFilesIn(outbox / "Drafts").size()), c.drafts);
    for (const auto& file : sent) {
      const std::string text = platform::files::read(file).value_or("");
      EXPECT_NE(text.find("From: rider@example.org"), std::string::npos) << text;
      EXPECT_NE(text.find("filename=\"log.txt\""), std::string::npos) << text;
    }
    bool composerShot = false;
    for (const auto& entry : std::filesystem::directory_iterator(shots)) {
      composerShot |=
          entry.path().filename().string().find("MailComposeViewController") != std::string::npos;
    }
    EXPECT_TRUE(composerShot);
  }
}

// The user sent or saved the mail and it could not be written (the outbox names a file, not a
// folder): the run fails, as a share that cannot be written does, and says why.
TEST_F(KorvaneMailTest, AMailThatCannotBeWrittenFailsTheRun) {
  const auto notAFolder = folder / "outbox-file";
  { std::ofstream(notAFolder) << "a file where the outbox should be"; }
  for (const char* answer : {"send", "save"}) {
    SCOPED_TRACE(answer);
    Child child(arguments(answer, {"--mail-outbox", notAFolder.string(), "--step",
                                   std::string("4:answer:") + answer}),
                folder / "stderr.txt");
    EXPECT_EQ(child.finish(), 4) << child.output() << errText();
    EXPECT_TRUE(child.saw(std::string("answered ") + answer + ": mail failed")) << child.output();
    EXPECT_NE(errText().find("the mail could not be written: "), std::string::npos) << errText();
  }
}

TEST_F(KorvaneMailTest, WithoutAnOutboxTheDeviceCannotSendMail) {
  Child child(arguments("ok", {"--step", "4:answer:Action__OK"}), folder / "stderr.txt");
  ASSERT_EQ(child.finish(), 0) << child.output() << errText();
  EXPECT_TRUE(child.saw("answered Action__OK")) << child.output();

  // A composer answer given where the cannot-send alert stands fails the run as asked.
  Child wrong(arguments("send", {"--step", "4:answer:send"}), folder / "stderr.txt");
  EXPECT_NE(wrong.finish(), 0) << wrong.output();
}

}  // namespace
