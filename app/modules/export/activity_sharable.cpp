/*
 * Builds one sheet from the content, then presents it along one of two paths, chosen by whether
 * the environment is a phone. Both paths wrap the caller's completion in the sheet's own handler,
 * which filters out a cancelled activity and an empty completion. The handler is set before the
 * sheet is presented, and on a phone the sheet goes up only after its holder has.
 */
#include "app/modules/export/activity_sharable.hpp"

#include "platform/foundation/main_thread.hpp"
#include "platform/foundation/run_loop.hpp"

namespace korvane {

namespace {

// The dimmed screen under the sheet on a phone.
std::shared_ptr<platform::ViewController> makeHolder() {
  auto holder = std::make_shared<platform::ViewController>();
  holder->view()->setBackgroundColor(
      platform::Color::black().withAlpha(ActivitySharable::kHolderAlpha));
  // This style leaves the presenting screen visible beneath, which the translucent background
  // needs in order to dim it.
  holder->setModalPresentationStyle(platform::ModalPresentationStyle::overFullScreen);
  return holder;
}

}  // namespace

std::vector<std::string> ShareContent::standardExcludedActivityTypes() {
  using platform::ActivityType;
  return {std::string(ActivityType::assignToContact), std::string(ActivityType::addToReadingList),
          std::string(ActivityType::print), std::string(ActivityType::openInIBooks)};
}

std::shared_ptr<platform::ActivityViewController> ActivitySharable::presentShareSheet(
    const ShareContent& content, const std::shared_ptr<platform::View>& sourceView,
    Completion completion) {
  platform::assertMainThread();
  auto sheet = std::make_shared<platform::ActivityViewController>(content.items);
  sheet->setValue(content.subject, "Subject");
  sheet->setExcludedActivityTypes(content.excludedActivityTypes);
  platform::ViewController& screen = sharingScreen();

  if (!environment().isPhone()) {
    sheet->setCompletionHandler(
        [completion = std::move(completion)](const std::optional<std::string>& type, bool completed,
                                             const std::optional<std::string>&) {
          if (completed && completion) completion(type);
        });
    sheet->popoverPresentationController().setPermittedArrowDirections(
        content.permittedArrowDirections);
    sheet->popoverPresentationController().setSourceView(sourceView);
    screen.present(sheet, true);
    return sheet;
  }

  auto holder = makeHolder();
  // The holder presents the sheet, so a strong capture in the sheet's handler could leave the two
  // keeping each other alive.
  std::weak_ptr<platform::ViewController> weakHolder = holder;
  sheet->setCompletionHandler([weakHolder, completion = std::move(completion)](
                                  const std::optional<std::string>& type, bool completed,
                                  const std::optional<std::string>&) {
    auto holder = weakHolder.lock();
    if (!holder) return;
    // The type is copied because the handler's reference ends with the call, while this runs
    // later. Waiting for the dismissal lets a completion that closes the screen, as shareFile's
    // does, start after the holder has gone.
    std::function<void()> afterDismissal = [completion, type, completed] {
      if (completed && completion) completion(type);
    };
    if (auto presenter = holder->presentingViewController()) {
      presenter->dismiss(false, std::move(afterDismissal));
    } else {
      // Presented by nobody, the holder has nothing to leave: its dismissal ends at once, and
      // the completion follows on the next turn as after any unanimated dismissal.
      holder->dismiss(false);
      platform::RunLoop::main().post(std::move(afterDismissal));
    }
  });
  // The holder has to be up before it can present, so the sheet waits for this callback, whose
  // strong capture keeps it alive until then. The sheet returned to the caller may therefore not
  // be on screen yet.
  screen.present(holder, false, [weakHolder, sheet] {
    if (auto holder = weakHolder.lock()) holder->present(sheet, true);
  });
  return sheet;
}

}  // namespace korvane
