#pragma once

// MailComposeViewController: the system's mail composer. It records what the app filled in
// (recipients, subject, body, attachments) and draws them as a sheet; the user's answer comes
// from the host or a test (send, save, cancel, or a failure of the mail system).
//
// States: filling (set...() calls) --presented--> shown --finish(answer)--> finished.
// Invariants:
//   1. The delegate is held weakly and is told exactly once, whatever the answer: sent, saved,
//      cancelled, or failed with the error. A second answer changes nothing.
//   2. send writes the message into the installed outbox, save into its drafts, cancel writes
//      nothing; a write that fails (or no outbox at all) reports failed with the reason, which is
//      also printed as a warning, as the view layer's own warnings are.
//   3. The composer never dismisses itself: its delegate does, as on the phone platform.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mail/mail_draft.hpp"
#include "platform/ui/view_controller.hpp"

namespace platform {

class Label;
class View;

enum class MailComposeResult { cancelled, saved, sent, failed };

/// What the user (or the mail system) did with the composer.
enum class MailComposeAnswer { send, save, cancel, fail };

struct MailComposeError {
  std::string message;
};

class MailComposeViewController;

class MailComposeViewControllerDelegate {
 public:
  virtual ~MailComposeViewControllerDelegate() = default;
  virtual void mailComposeControllerDidFinish(MailComposeViewController& controller,
                                              MailComposeResult result,
                                              const std::optional<MailComposeError>& error) = 0;
};

class MailComposeViewController : public ViewController {
 public:
  /// True exactly when a mail outbox is installed (the host's --mail-outbox).
  static bool canSendMail();

  MailComposeViewController();

  void setToRecipients(std::vector<std::string> recipients);
  void setSubject(std::string subject);
  void setMessageBody(std::string body, bool isHTML);
  void addAttachmentData(std::string data, std::string mimeType, std::string fileName);
  const MailDraft& draft() const { return draft_; }

  std::shared_ptr<MailComposeViewControllerDelegate> mailComposeDelegate() const {
    return delegate_.lock();
  }
  void setMailComposeDelegate(const std::shared_ptr<MailComposeViewControllerDelegate>& delegate) {
    delegate_ = delegate;
  }

  /// The user's answer (invariants 1 and 2); false when the composer had finished already.
  bool finish(MailComposeAnswer answer);
  bool isFinished() const { return result_.has_value(); }
  /// The result reported, once finished.
  const std::optional<MailComposeResult>& result() const { return result_; }
  /// Why it failed, once finished with a failure.
  const std::optional<MailComposeError>& error() const { return error_; }

  void loadView() override;
  void viewWillLayoutSubviews() override;
  void traitCollectionDidChange(const TraitCollection& previous) override;

 private:
  void refreshTexts();
  /// Light or dark, as the traits say.
  void applyColours();

  MailDraft draft_;
  std::weak_ptr<MailComposeViewControllerDelegate> delegate_;
  std::optional<MailComposeResult> result_;
  std::optional<MailComposeError> error_;
  std::shared_ptr<Label> title_, recipientsLabel_, subjectLabel_, bodyLabel_, attachmentsLabel_;
  std::vector<std::shared_ptr<View>> separators_;
  std::shared_ptr<View> bar_;
};

/// The body as a reader sees it: an HTML body's line breaks and rules as lines, its tags dropped
/// and its character references read; a plain body as it is.
std::string readableBody(std::string_view body, bool isHTML);

}  // namespace platform
