/*
 * Checks mail composing from the draft to the stored file. Drafts are turned into MIME text and
 * parsed back, so the tests compare what a reader would see. Composer tests answer a sheet, then
 * look at the delegate's record and at the files in an outbox below a scratch folder. The outbox
 * counts as installed while its shared pointer lives, so a test has to hold on to it until the
 * sheet has finished. The clock is fixed, which makes dates and file names predictable.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/foundation/files.hpp"
#include "platform/foundation/notification_center.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/mail/mail_compose_view_controller.hpp"
#include "platform/mail/mail_outbox.hpp"
#include "platform/mail/mime_message.hpp"
#include "platform/mail/testing/parsed_mail.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/window.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

// 2026-12-15 08:30:05 UTC.
constexpr double kNow = 819016205;

// Gives 0 when the path can't be read, so a missing file fails a comparison with 0600 or 0700. The
// mask drops the file type bits: 0100600 becomes 0600.
unsigned modeOf(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 0777;
}

/// Records each call of the delegate.
class RecordingDelegate final : public MailComposeViewControllerDelegate {
 public:
  struct Call {
    MailComposeResult result;
    std::optional<std::string> error;
  };
  void mailComposeControllerDidFinish(MailComposeViewController&, MailComposeResult result,
                                      const std::optional<MailComposeError>& error) override {
    // Keeps just the message, and nullopt when there was no error, so has_value() tells a failed
    // finish from the others.
    calls.push_back({result, error ? std::optional(error->message) : std::nullopt});
  }
  std::vector<Call> calls;
};

MailDraft sampleDraft() {
  MailDraft draft;
  draft.toRecipients = {"help@korvane.invalid"};
  draft.subject = "Korvane 2.1 (57) — Grüße";
  draft.body = "<br>Platform: Phone - Debian 12<br>Locale: Deutsch &amp; more";
  draft.bodyIsHTML = true;
  // The length is given because the text holds a NUL: 8 + 1 + 8 + 1 + 5 = 23 bytes. Built from the
  // bare literal, the string would end at byte 17.
  draft.attachments.push_back(
      {std::string("line one\nline two\0three", 23), "text/txt", "log.txt"});
  return draft;
}

class MailComposerTest : public ::testing::Test {
 protected:
  // The outbox gets this same clock in install(), so the stamps in its file names come from kNow.
  MailComposerTest() { env.clock().set(Date{kNow}); }

  // The caller must keep the returned pointer: once it is released, canSendMail() is false again.
  std::shared_ptr<MailOutbox> install(const fs::path& folder) {
    return MailOutbox::install({folder, "rider@example.invalid", env.runLoop().clock()});
  }
  std::shared_ptr<MailComposeViewController> composer() {
    auto made = std::make_shared<MailComposeViewController>();
    const MailDraft draft = sampleDraft();
    made->setToRecipients(draft.toRecipients);
    made->setSubject(draft.subject);
    made->setMessageBody(draft.body, draft.bodyIsHTML);
    const auto& file = draft.attachments.front();
    made->addAttachmentData(file.data, file.mimeType, file.fileName);
    // The composer doesn't keep its delegate alive. The fixture's member owns it, so resetting
    // that member leaves the composer without one.
    made->setMailComposeDelegate(delegate);
    return made;
  }

  testing::TaskEnvironment env;
  files::ScratchDirectory scratch{"mail-composer"};
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(MailComposerTest, MessageReadsBackWithEveryHeaderAndPart) {
  const MailDraft draft = sampleDraft();
  const std::string text = mimeMessageText(
      draft, MailEnvelope{"rider@example.invalid", Date{kNow}, "abc@korvane.invalid"});
  // RFC 5322 lines end in CRLF; a subject that is not ASCII is encoded-words, not raw UTF-8.
  EXPECT_NE(text.find("\r\n"), std::string::npos);
  EXPECT_EQ(text.find("Grüße"), std::string::npos);
  EXPECT_NE(text.find("=?UTF-8?"), std::string::npos) << text;
  EXPECT_NE(text.find("Content-Type: text/txt"), std::string::npos) << text;
  // The line break right after the closing quote shows that a plain ASCII name is written as it
  // is, with no further parameter behind it.
  EXPECT_NE(text.find("Content-Disposition: attachment; filename=\"log.txt\"\r\n"),
            std::string::npos)
      << text;

  const auto mail = testing::parseMail(text);
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->from, "rider@example.invalid");
  EXPECT_EQ(mail->to, draft.toRecipients);
  EXPECT_EQ(mail->subject, draft.subject);
  EXPECT_EQ(mail->date, "Tue, 15 Dec 2026 08:30:05 +0000");
  EXPECT_EQ(mail->messageId, "abc@korvane.invalid");
  EXPECT_EQ(mail->mimeVersion, "1.0");
  EXPECT_EQ(mail->contentType, "multipart/mixed");
  ASSERT_EQ(mail->parts.size(), 2u);
  const auto& body = mail->parts[0];
  EXPECT_EQ(body.contentType, "text/html");
  EXPECT_EQ(body.charset, "utf-8");
  EXPECT_EQ(body.encoding, "quoted-printable");
  // Equal without a trailing line break: in a multipart message the break before a boundary
  // belongs to the boundary, not to the part.
  EXPECT_EQ(body.decoded, draft.body);
  const auto& file = mail->parts[1];
  EXPECT_EQ(file.contentType, "text/txt");
  EXPECT_EQ(file.encoding, "base64");
  EXPECT_EQ(file.disposition, "attachment");
  EXPECT_EQ(file.fileName, "log.txt");
  EXPECT_EQ(file.decoded, draft.attachments.front().data);  // byte for byte, NUL included
}

TEST_F(MailComposerTest, PlainBodyWithoutAttachmentIsASinglePart) {
  MailDraft draft = sampleDraft();
  draft.attachments.clear();
  // The body still contains tags, but with this flag off they travel as literal text under
  // text/plain.
  draft.bodyIsHTML = false;
  draft.subject = "plain";
  const auto mail = testing::parseMail(
      mimeMessageText(draft, MailEnvelope{MailOutbox::defaultFrom, Date{kNow}, makeMessageId()}));
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->contentType, "text/plain");
  ASSERT_EQ(mail->parts.size(), 1u);
  // The message ends with a line break, which a single part's content takes in.
  EXPECT_EQ(mail->parts[0].decoded, draft.body + "\r\n");
  EXPECT_EQ(mail->from, "korvane@localhost.invalid");
  // 36 characters are the length of a UUID in text form, 32 hex digits and 4 hyphens; lower-case
  // digits would not match.
  EXPECT_TRUE(std::regex_match(mail->messageId, std::regex("[0-9A-F-]{36}@korvane\\.invalid")))
      << mail->messageId;
}

TEST_F(MailComposerTest, AnyAttachmentNameReadsBack) {
  // The second name holds quotes, a backslash and non-ASCII letters, each of which would break or
  // garble a quoted file name if written raw.
  for (const std::string name : {"log.txt", "Fahrt \"1\" \\ Grüße.txt"}) {
    MailDraft draft = sampleDraft();
    draft.attachments.front().fileName = name;
    const auto mail = testing::parseMail(
        mimeMessageText(draft, MailEnvelope{MailOutbox::defaultFrom, Date{kNow}, makeMessageId()}));
    ASSERT_TRUE(mail);
    ASSERT_EQ(mail->parts.size(), 2u);
    EXPECT_EQ(mail->parts[1].fileName, name);
    EXPECT_EQ(mail->parts[1].disposition, "attachment");
  }
}

TEST_F(MailComposerTest, ThreadsThatWriteAtOnceShareOneSetUp) {
  // The first message of each thread may be the process's first: GMime is set up exactly once.
  std::vector<std::future<std::optional<testing::ParsedMail>>> readers;
  for (int i = 0; i < 4; ++i) {
    // launch::async forces a real thread; a deferred task would run in get() on the test's own
    // thread. The index is captured by value because the loop goes on changing it.
    readers.push_back(std::async(std::launch::async, [i] {
      MailDraft draft = sampleDraft();
      draft.subject = "thread " + std::to_string(i);
      return testing::parseMail(mimeMessageText(
          draft, MailEnvelope{MailOutbox::defaultFrom, Date{kNow}, makeMessageId()}));
    }));
  }
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(readers[i].wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // A future's get() may be called once, so the result is stored before it is checked.
    const auto mail = readers[i].get();
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->subject, "thread " + std::to_string(i));
  }
}

TEST_F(MailComposerTest, CanSendMailExactlyWhileAnOutboxIsInstalled) {
  EXPECT_FALSE(MailComposeViewController::canSendMail());
  {
    // The inner scope ends the outbox's life at its closing brace, which is what uninstalls it.
    auto outbox = install(scratch.path() / "out");
    EXPECT_TRUE(MailComposeViewController::canSendMail());
  }
  EXPECT_FALSE(MailComposeViewController::canSendMail());
}

TEST_F(MailComposerTest, EachAnswerWritesWhereItShouldAndTellsTheDelegateOnce) {
  struct Case {
    const char* name;
    MailComposeAnswer answer;
    MailComposeResult result;
    int sent, drafts;  // files written into the outbox and into Drafts
    bool error;
  };
  const Case cases[] = {
      {"send", MailComposeAnswer::send, MailComposeResult::sent, 1, 0, false},
      {"save", MailComposeAnswer::save, MailComposeResult::saved, 0, 1, false},
      {"cancel", MailComposeAnswer::cancel, MailComposeResult::cancelled, 0, 0, false},
      {"fail", MailComposeAnswer::fail, MailComposeResult::failed, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two levels that don't exist yet, so the outbox has to create both. A folder per case also
    // keeps one case's files out of the next one's counts.
    const fs::path folder = scratch.path() / c.name / "outbox";
    auto outbox = install(folder);
    delegate->calls.clear();
    auto sheet = composer();
    ASSERT_TRUE(sheet->finish(c.answer));
    // The second answer is send in each case, so if it were acted on, the save and cancel cases
    // would find an extra file in the outbox.
    EXPECT_FALSE(sheet->finish(MailComposeAnswer::send));  // answered already: nothing more
    ASSERT_EQ(delegate->calls.size(), 1u);
    EXPECT_EQ(delegate->calls[0].result, c.result);
    EXPECT_EQ(delegate->calls[0].error.has_value(), c.error);
    // The save case expects no file here although Drafts lies inside this folder, so the listing
    // must not descend into it.
    const auto sent = testing::mailFilesIn(folder);
    const auto drafts = testing::mailFilesIn(folder / "Drafts");
    EXPECT_EQ(static_cast<int>(sent.size()), c.sent);
    EXPECT_EQ(static_cast<int>(drafts.size()), c.drafts);
    // Cancel and fail take the drafts branch with an empty list, so the body is skipped for them.
    for (const auto& file : c.sent ? sent : drafts) {
      EXPECT_EQ(modeOf(file), 0600u);
      // The stamp is the fixed clock in compact UTC form, 08:30:05 as 083005Z, followed by eight
      // upper-case hex digits that can't be predicted.
      EXPECT_TRUE(std::regex_match(file.filename().string(),
                                   std::regex("20261215T083005Z-[0-9A-F]{8}\\.eml")))
          << file;
      const auto mail = testing::parseMail(files::read(file).value_or(""));
      ASSERT_TRUE(mail);
      EXPECT_EQ(mail->from, "rider@example.invalid");
    }
    if (c.sent + c.drafts > 0) {
      EXPECT_EQ(modeOf(folder), 0700u);
      EXPECT_EQ(modeOf(folder.parent_path()), 0700u);  // a missing parent is made private too
    }
    if (c.drafts) {
      EXPECT_EQ(modeOf(folder / "Drafts"), 0700u);
    }
  }
}

TEST_F(MailComposerTest, AWriteThatFailsReportsFailedAndLeavesNoFile) {
  struct Case {
    const char* name;
    bool installOutbox;
  };
  const Case cases[] = {
      {"the outbox is a file", true},
      {"no outbox installed", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path blocked = scratch.path() / "blocked";
    // A regular file where the folder should be makes the write fail. It is written anew for each
    // case, so the content check below starts from a known state.
    ASSERT_TRUE(files::writeAtomically(blocked, "not a folder"));
    std::shared_ptr<MailOutbox> outbox;
    if (c.installOutbox) outbox = install(blocked);
    delegate->calls.clear();
    auto sheet = composer();
    // True means that the answer was accepted, not that the mail was stored; the failure reaches
    // the caller through the delegate.
    ASSERT_TRUE(sheet->finish(MailComposeAnswer::send));
    ASSERT_EQ(delegate->calls.size(), 1u);
    EXPECT_EQ(delegate->calls[0].result, MailComposeResult::failed);
    EXPECT_TRUE(delegate->calls[0].error);
    EXPECT_EQ(files::read(blocked), "not a folder");
  }
}

TEST_F(MailComposerTest, AGoneDelegateIsNotCalledAndTheComposerStillFinishes) {
  auto outbox = install(scratch.path() / "out");
  auto sheet = composer();
  // Drops the last owner after the composer was given the delegate. The composer must notice this
  // itself, write the file and keep its result.
  delegate.reset();
  EXPECT_EQ(sheet->mailComposeDelegate(), nullptr);
  EXPECT_TRUE(sheet->finish(MailComposeAnswer::send));
  EXPECT_EQ(sheet->result(), MailComposeResult::sent);
  EXPECT_EQ(testing::mailFilesIn(scratch.path() / "out").size(), 1u);
}

TEST_F(MailComposerTest, TheSheetShowsTheFieldsAndFollowsTheAppearance) {
  NotificationCenter notifications;
  auto app = Application::create(DeviceProfile::phone(), notifications);
  auto window = Window::create(Rect::make(0, 0, 390, 844), app->mainScreen());
  auto root = std::make_shared<ViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  auto sheet = composer();
  ASSERT_TRUE(root->present(sheet, false));
  // Lay out before reading, so that the labels are in place when their texts are collected.
  window->layoutIfNeeded();
  std::vector<std::string> texts;
  // Looks at direct subviews in their order and skips those that aren't labels, so the expected
  // list also fixes the order of the fields.
  for (const auto& view : sheet->view()->subviews()) {
    if (const auto* label = dynamic_cast<const Label*>(view.get())) texts.push_back(label->text());
  }
  // The body starts with an empty line because the sample draft starts with a break tag.
  EXPECT_EQ(texts,
            (std::vector<std::string>{
                "To: help@korvane.invalid", "Subject: Korvane 2.1 (57) — Grüße",
                "\nPlatform: Phone - Debian 12\nLocale: Deutsch & more", "Attachment: log.txt"}));
  EXPECT_EQ(sheet->view()->backgroundColor(), Color::white());
  app->setUserInterfaceStyle(UserInterfaceStyle::dark);
  window->layoutIfNeeded();
  EXPECT_EQ(sheet->view()->backgroundColor(), Color::gray(0.11));
  // Releases the window while root and sheet are still held; at the end of the scope those two
  // would be released before it.
  window.reset();
}

// Calls the conversion directly, so no fixture, outbox or clock is needed.
TEST(ReadableBodyTest, HtmlBreaksRulesAndReferencesRead) {
  struct Case {
    const char* body;
    bool isHTML;
    const char* shown;
  };
  const Case cases[] = {
      {"a<br>b", true, "a\nb"},                                // a break is a new line
      {"a<hr>b", true, "a\n\u2014\u2014\u2014\nb"},            // a rule is a line of its own
      {"&lt;b&gt; &amp; &quot;x&quot;", true, "<b> & \"x\""},  // references read
      {"a &unknown; b", true, "a &unknown; b"},                // an unknown one stays
      {"a<br", true, "a"},                                     // an unclosed tag ends the text
      {"a<br>b &amp;", false, "a<br>b &amp;"},                 // plain text as it is
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readableBody(c.body, c.isHTML), c.shown) << c.body;
  }
}

}  // namespace
}  // namespace platform
