#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/kit/common_constants.hpp"
#include "app/modules/settings/settings_coordinator.hpp"
#include "app/modules/support_mail/diagnostic_log.hpp"
#include "app/modules/support_mail/log_mail_compose_provider.hpp"
#include "app/modules/support_mail/support_mail_device_texts.hpp"
#include "app/services/export/xml_writer.hpp"
#include "platform/foundation/json.hpp"
#include "platform/foundation/notification_center.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/localization/localization.hpp"
#include "platform/mail/mail_compose_view_controller.hpp"
#include "platform/mail/mail_outbox.hpp"
#include "platform/mail/testing/parsed_mail.hpp"
#include "platform/ui/alert_controller.hpp"
#include "platform/ui/animation.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/navigation_controller.hpp"
#include "platform/ui/window.hpp"
#include "tests/app/kit/fake_screen_environment.hpp"
#include "tests/app/modules/active_trip/paused_trip_test_support.hpp"
#include "tests/app/modules/active_trip/trip_pages_test_support.hpp"
#include "tests/app/modules/support_mail/support_mail_test_support.hpp"
#include "tests/support/child_process.hpp"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using platform::MailComposeAnswer;

// 2026-12-15 08:30:05 UTC.
constexpr double kNow = 819016205;
// Planted where a careless log would find them: the user defaults and the app's log.
constexpr const char* kConnectionString =
    "postgresql://rider:Tr0ub4dor-secret@db.example.invalid/korvane";
constexpr const char* kLoggedPassword = "pgpass-line-Hunter2-secret";

std::string hostName() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

/// The About row's flow through the settings coordinator, on a phone, with real settings and a
/// recording in progress.
class SupportMailFlowTest : public ::testing::Test {
 protected:
  SupportMailFlowTest() {
    env.clock().set(platform::Date{kNow});
    fixture.standard->set(std::string(kConnectionString), "KorvaneCloudDatabase");
    fixture.log->write(trellium::LogPriority::error, kLoggedPassword);
    routes->add(testing_support::tripWith(1000, 20, 100, 10, kNow - 7200), {});
    routes->add(testing_support::tripWith(500, 30, 50, 0, kNow - 3600), {});
    recorder->hold(testing_support::tripWith(250, 15, 80, 20, kNow - 80),
                   RouteManagerState::recording);
    window = screenEnvironment.makeWindow();
    navigation = std::make_shared<platform::NavigationController>(
        std::make_shared<platform::ViewController>());
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    const SettingsTabServices services{.settings = fixture.settings,
                                       .routeRecorder = recorder,
                                       .routesService = routes,
                                       .environment = screenEnvironment.value()};
    coordinator = std::make_shared<SettingsCoordinator>(
        navigation, std::make_shared<SettingsCoordinatorFactory>(services), services);
  }
  ~SupportMailFlowTest() override {
    coordinator.reset();
    window.reset();
  }

  std::shared_ptr<platform::MailOutbox> installOutbox() {
    return platform::MailOutbox::install(
        {outboxFolder, platform::MailOutbox::defaultFrom, env.runLoop().clock()});
  }
  std::shared_ptr<platform::MailComposeViewController> shownComposer() const {
    return std::dynamic_pointer_cast<platform::MailComposeViewController>(
        navigation->presentedViewController());
  }
  /// What the attachment must hold: the log of the values the test set up.
  std::string expectedLog() const {
    return DiagnosticLog::capture(recorder->route(), routes->routes(), *fixture.settings).text();
  }
  std::string expectedBody() const {
    const auto device = SupportMailDeviceTexts::current(platform::UserInterfaceIdiom::phone);
    return "<br><br><br><hr>Platform: " + XmlWriter::escaped(device.platform) +
           "<br>Locale: " + XmlWriter::escaped(device.locale);
  }
  std::string expectedSubject() const {
    return CommonConstants::appName() + " " + CommonConstants::appVersionText();
  }

  platform::testing::TaskEnvironment env;
  testing_support::SupportMailSettings fixture;
  std::shared_ptr<testing_support::FakeRouteRecorder> recorder =
      std::make_shared<testing_support::FakeRouteRecorder>();
  std::shared_ptr<testing_support::FakeSavedRoutesService> routes =
      std::make_shared<testing_support::FakeSavedRoutesService>();
  testing::FakeScreenEnvironment screenEnvironment{platform::DeviceProfile::phone()};
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<platform::NavigationController> navigation;
  std::shared_ptr<SettingsCoordinator> coordinator;
  fs::path outboxFolder = fixture.folder.path() / "outbox";
};

TEST_F(SupportMailFlowTest, WithoutAnOutboxTheCannotSendAlertShowsAndNoComposer) {
  coordinator->handleAbout(AboutOption::emailSupport);
  auto alert =
      std::dynamic_pointer_cast<platform::AlertController>(navigation->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_FALSE(alert->alertTitle());
  EXPECT_EQ(alert->message(), platform::localizedString("Alert__CannotSendMail"));
  ASSERT_EQ(alert->actions().size(), 1u);
  EXPECT_EQ(alert->actions()[0]->title(), platform::localizedString("Action__OK"));
  EXPECT_TRUE(alert->answer(alert->actions()[0]->title()));
  env.advance(1);
  EXPECT_EQ(navigation->presentedViewController(), nullptr);
  EXPECT_FALSE(fs::exists(outboxFolder));
}

TEST_F(SupportMailFlowTest, TheComposerIsFilledAndPresentedAnimated) {
  auto outbox = installOutbox();
  platform::Animator::main().clearLog();
  coordinator->handleAbout(AboutOption::emailSupport);
  auto composer = shownComposer();
  ASSERT_TRUE(composer);
  const auto& log = platform::Animator::main().log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().duration, platform::ViewController::presentationDuration);
  const auto& draft = composer->draft();
  EXPECT_EQ(draft.toRecipients,
            std::vector<std::string>{SupportMailComposeProvider::kSupportAddress});
  EXPECT_EQ(draft.subject, expectedSubject());
  EXPECT_EQ(draft.body, expectedBody());
  EXPECT_TRUE(draft.bodyIsHTML);
  ASSERT_EQ(draft.attachments.size(), 1u);
  EXPECT_EQ(draft.attachments[0].mimeType, "text/txt");
  EXPECT_EQ(draft.attachments[0].fileName, "log.txt");
  EXPECT_EQ(draft.attachments[0].data, expectedLog());
  EXPECT_TRUE(std::dynamic_pointer_cast<LogMailComposeProvider>(composer->mailComposeDelegate()));
}

TEST_F(SupportMailFlowTest, EveryResultDismissesCallsOnDismissAndFreesTheProvider) {
  struct Case {
    const char* name;
    MailComposeAnswer answer;
    platform::MailComposeResult result;
    bool blockOutbox;  // the outbox folder is a file: the write fails
  };
  const Case cases[] = {
      {"sent", MailComposeAnswer::send, platform::MailComposeResult::sent, false},
      {"saved", MailComposeAnswer::save, platform::MailComposeResult::saved, false},
      {"cancelled", MailComposeAnswer::cancel, platform::MailComposeResult::cancelled, false},
      {"failed by the mail system", MailComposeAnswer::fail, platform::MailComposeResult::failed,
       false},
      {"failed to write", MailComposeAnswer::send, platform::MailComposeResult::failed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    outboxFolder = fixture.folder.path() / (std::string("outbox-") + c.name);
    if (c.blockOutbox) {
      ASSERT_TRUE(platform::files::writeAtomically(outboxFolder, "a file"));
    }
    auto outbox = installOutbox();
    coordinator->handleAbout(AboutOption::emailSupport);
    env.advance(1);
    auto composer = shownComposer();
    ASSERT_TRUE(composer);
    std::weak_ptr<platform::MailComposeViewControllerDelegate> provider =
        composer->mailComposeDelegate();
    ASSERT_FALSE(provider.expired());  // the coordinator keeps it while the composer is up

    ASSERT_TRUE(composer->finish(c.answer));
    EXPECT_EQ(composer->result(), c.result);
    EXPECT_EQ(composer->mailComposeDelegate(), nullptr);
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    // onDismiss runs once the animated dismissal ends, and drops the provider.
    EXPECT_FALSE(provider.expired());
    env.advance(platform::ViewController::presentationDuration);
    EXPECT_TRUE(provider.expired());
  }
}

TEST_F(SupportMailFlowTest, ATabResetDismissesTheComposerAndDropsTheProvider) {
  auto outbox = installOutbox();
  coordinator->handleAbout(AboutOption::emailSupport);
  auto composer = shownComposer();
  ASSERT_TRUE(composer);
  std::weak_ptr<platform::MailComposeViewControllerDelegate> provider =
      composer->mailComposeDelegate();
  coordinator->reset(false);
  env.runUntilIdle();
  EXPECT_EQ(navigation->presentedViewController(), nullptr);
  EXPECT_TRUE(provider.expired());  // a composer dismissed this way never reports back
}

TEST_F(SupportMailFlowTest, SentMailReadsBackInGMimeAndPythonWithoutSecrets) {
  auto outbox = installOutbox();
  coordinator->handleAbout(AboutOption::emailSupport);
  auto composer = shownComposer();
  ASSERT_TRUE(composer);
  ASSERT_TRUE(composer->finish(MailComposeAnswer::send));
  const auto files = platform::testing::mailFilesIn(outboxFolder);
  ASSERT_EQ(files.size(), 1u);
  const std::string raw = platform::files::read(files[0]).value_or("");

  const auto mail = platform::testing::parseMail(raw);
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->to, std::vector<std::string>{SupportMailComposeProvider::kSupportAddress});
  EXPECT_EQ(mail->from, "korvane@localhost.invalid");
  EXPECT_EQ(mail->subject, expectedSubject());
  EXPECT_EQ(mail->date, "Tue, 15 Dec 2026 08:30:05 +0000");
  EXPECT_TRUE(mail->messageId.ends_with("@korvane.invalid"));
  EXPECT_EQ(mail->contentType, "multipart/mixed");
  ASSERT_EQ(mail->parts.size(), 2u);
  EXPECT_EQ(mail->parts[0].contentType, "text/html");
  EXPECT_EQ(mail->parts[0].decoded, expectedBody());
  EXPECT_EQ(mail->parts[1].contentType, "text/txt");
  EXPECT_EQ(mail->parts[1].fileName, "log.txt");
  EXPECT_EQ(mail->parts[1].decoded, expectedLog());

  testing_support::ChildProcess python(
      KORVANE_PYTHON,
      {KORVANE_SOURCE_DIR "/tests/app/modules/support_mail/read_mail.py", files[0].string()});
  ASSERT_TRUE(python.started());
  ASSERT_EQ(python.finish(), 0) << python.output();
  ASSERT_EQ(python.lines().size(), 1u) << python.output();
  const auto read = platform::json::parse(python.lines()[0]);
  EXPECT_EQ(read["to"], platform::json::Json::array({SupportMailComposeProvider::kSupportAddress}));
  EXPECT_EQ(read["subject"], expectedSubject());
  EXPECT_EQ(read["defects"], 0);
  EXPECT_EQ(read["html"], expectedBody());
  ASSERT_EQ(read["attachments"].size(), 1u);
  const auto& attachment = read["attachments"][0];
  EXPECT_EQ(attachment["filename"], "log.txt");
  EXPECT_EQ(attachment["content_type"], "text/txt");
  std::string hex;
  for (unsigned char byte : expectedLog()) {
    static constexpr char kDigits[] = "0123456789abcdef";
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  EXPECT_EQ(attachment["data_hex"], hex);

  // Neither the raw file nor any decoded part carries a planted secret, the host name or a path.
  std::vector<std::string> forbidden = {kConnectionString, "Tr0ub4dor", kLoggedPassword,
                                        fixture.folder.path().string()};
  if (hostName().size() >= 4) forbidden.push_back(hostName());
  if (const char* home = std::getenv("HOME"); home && std::string(home).size() > 1) {
    forbidden.push_back(home);
  }
  for (const auto& secret : forbidden) {
    SCOPED_TRACE(secret);
    EXPECT_EQ(raw.find(secret), std::string::npos);
    for (const auto& part : mail->parts) EXPECT_EQ(part.decoded.find(secret), std::string::npos);
  }
}

}  // namespace
}  // namespace korvane
