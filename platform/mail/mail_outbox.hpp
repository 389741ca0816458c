#pragma once

// MailOutbox: the device's mail account, as far as the app can see it. The host names a folder
// (--mail-outbox); a mail the user sends is written there as an RFC 5322 file, a draft the user
// saves goes into its "Drafts" folder. Without an installed outbox the device cannot send mail.
//
// Invariants:
//   1. At most one outbox is installed at a time; install() installs it and its destructor
//      uninstalls it, so each test and each host run has its own (as Application does).
//   2. Files are named "<UTC time>-<random>.eml", written atomically with mode 0600; the folders
//      the outbox makes are 0700. Nothing else is written: a failed write leaves no file.
//   3. The Date header and the file name's time come from the clock given at install, which is
//      the app's clock (virtual under tests and in the host).
// install() and write() run on the main thread.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/foundation/clock.hpp"
#include "platform/foundation/result.hpp"
#include "platform/mail/mail_draft.hpp"

namespace platform {

class MailOutbox {
 public:
  static constexpr const char* defaultFrom = "korvane@localhost.invalid";

  struct Settings {
    std::filesystem::path folder;
    std::string from = defaultFrom;
    std::shared_ptr<const Clock> clock;  // none: the main run loop's clock
  };

  enum class Box { sent, drafts };

  /// Installs an outbox with `settings`; one already installed stops the program.
  static std::shared_ptr<MailOutbox> install(Settings settings);
  /// The installed outbox, or null.
  static std::shared_ptr<MailOutbox> installed();

  ~MailOutbox();
  MailOutbox(const MailOutbox&) = delete;
  MailOutbox& operator=(const MailOutbox&) = delete;

  const std::filesystem::path& folder() const { return settings_.folder; }
  std::filesystem::path folder(Box box) const;
  const std::string& from() const { return settings_.from; }

  /// Writes `draft` as a message into `box`: the file's path, or why it could not be written.
  Result<std::filesystem::path, std::string> write(const MailDraft& draft, Box box) const;

 private:
  explicit MailOutbox(Settings settings) : settings_(std::move(settings)) {}

  Settings settings_;
};

}  // namespace platform
