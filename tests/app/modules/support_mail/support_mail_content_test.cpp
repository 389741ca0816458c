#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/modules/support_mail/log_mail_compose_provider.hpp"
#include "app/modules/support_mail/mail_composer_factory.hpp"
#include "app/modules/support_mail/support_mail_compose_provider.hpp"
#include "app/modules/support_mail/support_mail_device_texts.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/window.hpp"
#include "tests/app/kit/fake_screen_environment.hpp"

namespace korvane {
namespace {

// Texts the system could hand over: markup and ampersands must not become the body's markup.
const SupportMailDeviceTexts kDevice{"Phone - Linux <6.1> & co", "Deutsch (\"DE\") , de-DE"};
const std::string kBody =
    "<br><br><br><hr>Platform: Phone - Linux &lt;6.1&gt; &amp; co"
    "<br>Locale: Deutsch (&quot;DE&quot;) , de-DE";

DiagnosticLog someLog() {
  DiagnosticLog log;
  log.tripCount = 4;
  return log;
}

TEST(SupportMailContentTest, SupportMailHasOneRecipientTheNameAndVersionAndAnEscapedFooter) {
  platform::testing::TaskEnvironment env;  // the mail's content asserts the main thread
  const SupportMailComposeProvider provider("Korvane", "2.4 (57)", kDevice);
  const MailContent content = provider.mailContent();
  EXPECT_EQ(content.subject, "Korvane 2.4 (57)");
  EXPECT_EQ(content.body, kBody);
  EXPECT_TRUE(content.isHTML);
  EXPECT_EQ(content.recipients, std::vector<std::string>{"support@orrashi.com"});
  EXPECT_FALSE(content.attachment);
}

TEST(SupportMailContentTest, LogMailIsTheSupportMailWithTheLogAttached) {
  platform::testing::TaskEnvironment env;  // the mail's content asserts the main thread
  const SupportMailComposeProvider support("Korvane", "2.4 (57)", kDevice);
  const LogMailComposeProvider logMail("Korvane", "2.4 (57)", someLog(), kDevice);
  MailContent content = logMail.mailContent();
  ASSERT_TRUE(content.attachment);
  EXPECT_EQ(content.attachment->fileName, "log.txt");
  EXPECT_EQ(content.attachment->data, someLog().text());
  EXPECT_EQ(*content.attachment, logMail.logAttachment());
  content.attachment.reset();
  EXPECT_EQ(content, support.mailContent());
}

TEST(SupportMailContentTest, TheComposerIsFilledInTheContentsOrderWithTextTxt) {
  platform::testing::TaskEnvironment env;  // the mail's content asserts the main thread
  const LogMailComposeProvider logMail("Korvane", "2.4 (57)", someLog(), kDevice);
  const auto composer = makeMailComposer(logMail.mailContent());
  const auto& draft = composer->draft();
  EXPECT_EQ(draft.toRecipients, std::vector<std::string>{"support@orrashi.com"});
  EXPECT_EQ(draft.subject, "Korvane 2.4 (57)");
  EXPECT_EQ(draft.body, kBody);
  EXPECT_TRUE(draft.bodyIsHTML);
  ASSERT_EQ(draft.attachments.size(), 1u);
  EXPECT_EQ(draft.attachments[0].mimeType, "text/txt");  // exactly, not text/plain
  EXPECT_EQ(draft.attachments[0].fileName, "log.txt");
  EXPECT_EQ(composer->mailComposeDelegate(), nullptr);  // the caller sets it
  EXPECT_TRUE(makeMailComposer(MailContent{}).get()->draft().attachments.empty());
}

TEST(SupportMailContentTest, DeviceTexts) {
  EXPECT_EQ(supportMailPlatformText(platform::UserInterfaceIdiom::phone, "Debian GNU/Linux 12"),
            "Phone - Debian GNU/Linux 12");
  EXPECT_EQ(supportMailPlatformText(platform::UserInterfaceIdiom::pad, "Linux 6.1.0"),
            "Tablet - Linux 6.1.0");
  struct Case {
    const char* displayName;
    std::vector<std::string> languages;
    const char* text;
  };
  const Case cases[] = {
      {"English (United States)", {"en-US", "de"}, "English (United States) , en-US"},
      {"English (United States)", {}, "English (United States)"},  // no language: the name
      {"", {"en-US"}, ""},                                         // no name: empty
  };
  for (const Case& c : cases) {
    EXPECT_EQ(supportMailLocaleText(c.displayName, c.languages), c.text) << c.displayName;
  }
}

TEST(SupportMailContentTest, TheProviderClosesTheComposerThenCallsOnDismissOnce) {
  platform::testing::TaskEnvironment env;
  testing::FakeScreenEnvironment phone(platform::DeviceProfile::phone());
  auto window = phone.makeWindow();
  auto root = std::make_shared<platform::ViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();

  auto provider = std::make_shared<SupportMailComposeProvider>("Korvane", "2.4 (57)", kDevice);
  int dismissed = 0;
  provider->onDismiss = [&] {
    ++dismissed;
    EXPECT_EQ(root->presentedViewController(), nullptr);  // after the dismissal
  };
  auto composer = makeMailComposer(provider->mailContent());
  composer->setMailComposeDelegate(provider);
  ASSERT_TRUE(root->present(composer, true));
  env.advance(1);
  provider->mailComposeControllerDidFinish(*composer, platform::MailComposeResult::failed,
                                           platform::MailComposeError{"ignored"});
  EXPECT_EQ(composer->mailComposeDelegate(), nullptr);
  EXPECT_EQ(dismissed, 0);  // the dismissal is animated
  env.advance(1);
  EXPECT_EQ(dismissed, 1);
  window.reset();
}

}  // namespace
}  // namespace korvane
