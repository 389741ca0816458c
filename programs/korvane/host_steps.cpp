/*
 * Parses scripted steps from text and carries them out on the running app. A step's name is looked
 * up in one table, its time and argument are checked against that row, and the row's function
 * later receives the session and the argument. These functions look up the view or controller they
 * need afresh on every call and keep no state between calls, so one that answered notYet can
 * simply be called again. A step that meets a covering screen or a missing target reports notYet
 * before it acts, while an argument that can never fit is reported as failed. The steps on screen
 * share the helpers that find shown views, compare titles and tell which screen is in front.
 */
#include "programs/korvane/host_steps.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "app/kit/main_tabs.hpp"
#include "app/modules/launch/welcome_view_controller.hpp"
#include "app/modules/tabs/main_coordinator.hpp"
#include "app/modules/trip_log/trip_log_coordinator.hpp"
#include "app/startup/app_delegate.hpp"
#include "app/startup/injected_values.hpp"
#include "app/storage/local_storage.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "platform/localization/localization.hpp"
#include "platform/mail/mail_compose_view_controller.hpp"
#include "platform/ui/activity_view_controller.hpp"
#include "platform/ui/alert_controller.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/collection_view.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/picker_view.hpp"
#include "platform/ui/presentation.hpp"
#include "platform/ui/segmented_control.hpp"
#include "platform/ui/share_destination.hpp"
#include "platform/ui/switch_control.hpp"
#include "platform/ui/tab_bar_controller.hpp"
#include "platform/ui/table_view.hpp"
#include "platform/ui/table_view_cell.hpp"
#include "platform/ui/window.hpp"
#include "programs/korvane/host_session.hpp"

namespace korvane::host {

// Reads independently of the locale and accepts no leading blank or plus sign. "1e3" gives 1000,
// while "1.5s" gives nothing because reading stops at the "s", before the end of the text. Empty
// text is an error of from_chars itself.
std::optional<double> parseNumber(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The finite check is needed because from_chars also accepts the words "inf" and "nan" as valid
  // doubles.
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Both ends of the range are allowed. The two comparisons rely on parseNumber having refused NaN,
// which would be neither below 0 nor above the maximum and so would pass them.
std::optional<double> parseRunSeconds(std::string_view text) {
  const auto seconds = parseNumber(text);
  if (!seconds || *seconds < 0 || *seconds > kMaxRunSeconds) return std::nullopt;
  return seconds;
}

namespace {

// Reading into an unsigned type refuses a minus sign, so "-1" gives nothing instead of wrapping to
// a huge index. A number too large for the type and trailing text such as "2a" give nothing too;
// "07" is 7. Callers still have to check the upper bound.
std::optional<std::size_t> parseIndex(std::string_view text) {
  std::size_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

/// A text as the user reads it: the text itself, or the localised text of that key.
bool reads(const std::string& shown, const std::string& wanted) {
  // Without the empty check, an untitled button or a blank label would match an empty target.
  // Comparing with the localised text as well lets a script name a key and work in whichever
  // language the app shows.
  return !shown.empty() && (shown == wanted || shown == platform::localizedString(wanted));
}

// Judges this view alone. A view inside a hidden parent is still left out, because findShownView
// stops at the parent before it looks at the subviews. The alpha limit makes a nearly transparent
// view count as hidden.
bool isShown(const platform::View& view) {
  return !view.isHidden() && view.alpha() >= 0.01;
}

/// The first shown view, front-most first (later subviews are in front), that `matches`.
template <typename Match>
std::shared_ptr<platform::View> findShownView(const std::shared_ptr<platform::View>& view,
                                              const Match& matches) {
  // A hidden view ends the search of its whole branch, so shown subviews of a hidden parent are
  // not found.
  if (!view || !isShown(*view)) return nullptr;
  const auto& subviews = view->subviews();
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    if (auto found = findShownView(*it, matches)) return found;
  }
  // The view itself is tried after its subviews, so the innermost match wins over a container that
  // matches too.
  return matches(*view) ? view : nullptr;
}

/// The first controller, depth first from the root through children and presentations, of type C.
template <typename C>
std::shared_ptr<C> findController(const std::shared_ptr<platform::ViewController>& controller) {
  // Null ends the recursion, which lets callers pass a missing root or a controller that presents
  // nothing. C may also be an interface such as ITabsViewContainer, since the dynamic cast crosses
  // to any base of the real object.
  if (!controller) return nullptr;
  if (auto found = std::dynamic_pointer_cast<C>(controller)) return found;
  for (const auto& child : controller->children()) {
    if (auto found = findController<C>(child)) return found;
  }
  // The presented controller comes last, so a match among the children is preferred to one in a
  // screen presented over them.
  return findController<C>(controller->presentedViewController());
}

// The rect is in the view's own coordinates and is converted to the window's before the tap. For a
// scrolled list these are content coordinates, the same ones its layout frames use.
void tapCentre(platform::Window& window, const platform::View& view, platform::Rect rect) {
  window.tap(view.convert(platform::Point{rect.midX(), rect.midY()}, &window));
}

/// Taps `view` where a user can reach it: its centre, else the first point of a grid over it
/// that no view in front covers (a popup's backdrop shows only above its panel).
void tapVisiblePart(platform::Window& window, const platform::View& view) {
  constexpr int kGrid = 8;
  const platform::Rect b = view.bounds();
  // A hit on a subview counts as reaching the view, because a touch on a button's inner label,
  // say, still lands within the button.
  auto reaches = [&](platform::Point inView) {
    auto hit = window.hitTest(view.convert(inView, &window), nullptr);
    return hit && (hit.get() == &view || hit->isDescendant(&view));
  };
  platform::Point target{b.midX(), b.midY()};
  // The condition tries the current target before each row, so an uncovered centre skips the grid
  // altogether. The inner break leaves only the columns; the same condition then ends the rows, as
  // the target has become a point that reaches the view.
  for (int row = 0; row < kGrid && !reaches(target); ++row) {
    for (int column = 0; column < kGrid; ++column) {
      // The added half puts each point in the middle of its grid cell and off the view's edges.
      // For a view 80 wide starting at 0, the columns fall at 5, 15 and so on up to 75.
      const platform::Point candidate{b.x() + b.width() * (column + 0.5) / kGrid,
                                      b.y() + b.height() * (row + 0.5) / kGrid};
      if (reaches(candidate)) {
        target = candidate;
        break;
      }
    }
  }
  // When no grid point reaches the view, the target is still the centre, and that is where the tap
  // goes.
  window.tap(view.convert(target, &window));
}

// --- the kinds ---

/// The segment of `control` whose title reads `target`.
std::optional<std::size_t> segmentReading(const platform::SegmentedControl& control,
                                          const std::string& target) {
  // When two segments read the same, the one with the lower index is taken.
  for (std::size_t i = 0; i < control.numberOfSegments(); ++i) {
    if (reads(control.titleForSegment(i), target)) return i;
  }
  return std::nullopt;
}

/// The switch in the same table row as `view`, if there is one.
std::shared_ptr<platform::Switch> switchInRowOf(std::shared_ptr<platform::View> view) {
  // Climbs from the view itself to the nearest table cell. Outside a table the climb runs past the
  // topmost view and ends with null, which means there is no switch.
  while (view && !dynamic_cast<const platform::TableViewCell*>(view.get()))
    view = view->superview();
  if (!view) return nullptr;
  // Searching down from the cell, not from the table, keeps a switch of a neighbouring row from
  // being picked. A hidden switch is not found either, and the null result passes through the
  // cast.
  return std::dynamic_pointer_cast<platform::Switch>(
      findShownView(view, [](const platform::View& v) {
        return dynamic_cast<const platform::Switch*>(&v) != nullptr;
      }));
}

/// Whether a user can reach `view`: it belongs to the front-most screen. An alert or a presented
/// screen takes every tap, also where the screens behind it still show.
bool isOnFrontScreen(HostSession& session, const platform::View& view) {
  // With nothing presented, the front controller is the root itself and every view counts as
  // reachable. A presented screen whose view is not loaded yet counts as covering everything, so a
  // step waits through that moment.
  const auto root = session.window().rootViewController();
  const auto front = platform::topMostPresented(root);
  if (!front || front == root) return true;
  const auto frontView = front->viewIfLoaded();
  return frontView && view.isDescendant(frontView.get());
}

// Finds the front-most match, makes sure it belongs to the front screen, then acts by the type of
// view. An identifier has no priority over a title: whichever matching view the search meets first
// is used.
StepOutcome tap(HostSession& session, const std::string& target) {
  platform::Window& window = session.window();
  // Pending layout is settled first, so that the search and the tap point work with the current
  // views and frames.
  window.layoutIfNeeded();
  auto view = findShownView(window.shared_from_this(), [&](const platform::View& v) {
    if (v.accessibilityIdentifier() == target) return true;
    if (const auto* button = dynamic_cast<const platform::Button*>(&v)) {
      // A button without a title yields empty text here, which never matches.
      return reads(button->title(platform::ControlState::normal).value_or(""), target);
    }
    if (const auto* label = dynamic_cast<const platform::Label*>(&v)) {
      return reads(label->text(), target);
    }
    if (const auto* segmented = dynamic_cast<const platform::SegmentedControl*>(&v)) {
      return segmentReading(*segmented, target).has_value();
    }
    return false;
  });
  if (!view) return StepOutcome::notYet("no view \"" + target + "\" is on screen");
  // The search runs over the whole window and can find a view in a screen behind the presented
  // one. Tapping there would hit whatever lies in front, so the step waits instead.
  if (!isOnFrontScreen(session, *view)) {
    return StepOutcome::notYet("\"" + target +
                               "\" is covered; on screen: " + session.visibleScreen());
  }
  // A segmented control found by a segment's title is switched to that segment. One found by its
  // identifier normally has no segment of that name and falls through to the plain tap below.
  if (auto segmented = std::dynamic_pointer_cast<platform::SegmentedControl>(view)) {
    if (const auto index = segmentReading(*segmented, target)) {
      segmented->setSelectedSegmentIndex(static_cast<int>(*index));
      // The action is sent after the index is set, so that its handlers read the new segment.
      segmented->sendActions(platform::ControlEvent::valueChanged);
      return StepOutcome::done();
    }
  }
  // The title of a switch row: a user flips the switch beside it.
  if (dynamic_cast<const platform::Label*>(view.get())) {
    // The tap moves to the switch only when the row has one; any other label is tapped itself. The
    // front-screen check made for the label still holds, as both sit in the same cell.
    if (auto toggle = switchInRowOf(view)) view = toggle;
  }
  tapVisiblePart(window, *view);
  return StepOutcome::done();
}

// Declared ahead because tab calls it before its definition. The index decides what is selected;
// the argument serves only the error message.
StepOutcome selectTab(HostSession& session, std::optional<std::size_t> index,
                      const std::string& argument);

/// Agrees on the welcome page as a consenting user does: ticks its box, then continues. A user
/// who agreed on an earlier run sees no welcome page: once the tabs are up there is nothing to do.
StepOutcome consent(HostSession& session, const std::string&) {
  platform::Window& window = session.window();
  window.layoutIfNeeded();
  const std::string checkboxIdentifier(WelcomeViewController::kCheckboxIdentifier);
  auto checkbox = std::dynamic_pointer_cast<platform::Button>(findShownView(
      window.shared_from_this(),
      [&](const platform::View& v) { return v.accessibilityIdentifier() == checkboxIdentifier; }));
  // No box on screen can mean that the page is already past or that it has not come up. The
  // presence of either kind of tab container tells the two apart.
  if (!checkbox) {
    const auto root = window.rootViewController();
    if (findController<platform::TabBarController>(root) ||
        findController<ITabsViewContainer>(root)) {
      return StepOutcome::done();
    }
    return StepOutcome::notYet("the welcome page is not up yet");
  }
  // Ticked already when an earlier turn's continue had to wait.
  if (!checkbox->isSelected()) {
    // Anything but done is handed on unchanged, so a box covered by an alert makes the whole step
    // wait and start again from the top.
    if (auto ticked = tap(session, checkboxIdentifier); ticked.kind != StepOutcome::Kind::done) {
      return ticked;
    }
    // Lets the work set off by the tick finish before continue is tapped.
    platform::RunLoop::main().runUntilIdle();
  }
  return tap(session, std::string(WelcomeViewController::kContinueIdentifier));
}

// Unreadable text becomes an empty index, which selectTab reports only once the tabs exist.
// "tab:x" therefore waits while the app starts and fails after that.
StepOutcome tab(HostSession& session, const std::string& argument) {
  return selectTab(session, parseIndex(argument), argument);
}

StepOutcome selectTab(HostSession& session, std::optional<std::size_t> index,
                      const std::string& argument) {
  const auto root = session.window().rootViewController();
  // The tab bar is the root's: a presented screen or an alert covers it.
  if (root && platform::topMostPresented(root) != root) {
    return StepOutcome::notYet("the tab bar is covered; on screen: " + session.visibleScreen());
  }
  // Two kinds of tab container are supported, each with its own limit: here the number of
  // controllers the bar holds, below the fixed kTabCount. With three controllers, 0 to 2 are valid
  // and 3 fails.
  if (auto tabs = findController<platform::TabBarController>(root)) {
    if (!index || *index >= tabs->viewControllers().size()) {
      return StepOutcome::failed("no tab " + argument);
    }
    tabs->tapTab(*index);
    return StepOutcome::done();
  }
  if (auto container = findController<ITabsViewContainer>(root)) {
    if (!index || *index >= static_cast<std::size_t>(kTabCount)) {
      return StepOutcome::failed("no tab " + argument);
    }
    // The bound check has to come before this cast, which would otherwise make a MainTabs value
    // that stands for no tab.
    container->selectTab(static_cast<MainTabs>(*index));
    return StepOutcome::done();
  }
  return StepOutcome::notYet("the tabs are not up yet");
}

StepOutcome page(HostSession& session, const std::string& argument) {
  const auto index = parseIndex(argument);
  auto pages = findController<ISwitchableContainer>(session.window().rootViewController());
  // Missing pages are reported before a bad argument, so an unreadable number fails only once the
  // pages are there.
  if (!pages) return StepOutcome::notYet("no trip pages are on screen");
  if (!index) return StepOutcome::failed("no page " + argument);
  // The bottom panel's picker turns to the page as a user's scroll would, so its title follows.
  auto picker = std::dynamic_pointer_cast<platform::PickerView>(
      findShownView(session.window().shared_from_this(), [](const platform::View& v) {
        return v.accessibilityIdentifier() == kTripPagePickerIdentifier;
      }));
  // The picker is used only while it is shown and has a row for this index. Otherwise the pages
  // are switched directly, without a picker to follow.
  if (picker && static_cast<int>(*index) < picker->numberOfRows(0)) {
    picker->settle(static_cast<int>(*index), 0);
  } else {
    pages->select(static_cast<int>(*index));
  }
  return StepOutcome::done();
}

StepOutcome openTrip(HostSession& session, const std::string& argument) {
  const auto index = parseIndex(argument);
  // Checked before the search, so a bad number fails at once instead of waiting for the log to
  // appear.
  if (!index) return StepOutcome::failed("no trip " + argument);
  platform::Window& window = session.window();
  window.layoutIfNeeded();
  auto view = findShownView(window.shared_from_this(), [](const platform::View& v) {
    return v.accessibilityIdentifier() == kTripLogTableIdentifier;
  });
  auto log = std::dynamic_pointer_cast<platform::CollectionView>(view);
  if (!log) return StepOutcome::notYet("no trip log is on screen");
  if (!isOnFrontScreen(session, *log)) {
    return StepOutcome::notYet("the trip log is covered; on screen: " + session.visibleScreen());
  }
  // The cards are the log's second section.
  const platform::IndexPath card{1, *index};
  // The layout is asked, not the cells on screen, so that a card scrolled out of view can be found
  // too. An index past the last card has no frame, and on an empty log that is already so for 0.
  const auto frame = log->layout()->frameForItem(card);
  if (!frame) return StepOutcome::failed("the trip log has no trip " + argument);
  // Scrolls only when no part of the card is in view. The card's top edge is brought to the top of
  // the log as far as the clamped offset allows; the horizontal offset stays as it was.
  if (!frame->intersects(log->bounds())) {
    log->setContentOffset(
        log->clampedOffset(platform::Point{log->contentOffset().x, frame->minY()}));
    // The tap needs the card laid out at its new place. The frame fetched earlier remains usable,
    // because scrolling does not change content coordinates.
    window.layoutIfNeeded();
  }
  tapCentre(window, *log, *frame);
  return StepOutcome::done();
}

StepOutcome rotate(HostSession& session, const std::string& argument) {
  static constexpr std::pair<std::string_view, platform::DeviceOrientation> kOrientations[] = {
      {"portrait", platform::DeviceOrientation::portrait},
      {"portrait-upside-down", platform::DeviceOrientation::portraitUpsideDown},
      {"landscape-left", platform::DeviceOrientation::landscapeLeft},
      {"landscape-right", platform::DeviceOrientation::landscapeRight},
  };
  for (const auto& [name, orientation] : kOrientations) {
    if (argument == name) {
      // The device's orientation is set first, since the rotation attempt that follows turns the
      // app to it.
      session.application().device().setOrientation(orientation);
      session.application().attemptRotationToDeviceOrientation();
      return StepOutcome::done();
    }
  }
  return StepOutcome::failed("no orientation " + argument +
                             " (portrait, portrait-upside-down, landscape-left, landscape-right)");
}

StepOutcome setDefault(HostSession& session, const std::string& assignment) {
  const auto equals = assignment.find('=');
  // Splits at the first equals sign, so "a=b=c" stores "b=c" under "a". "=x" is refused for its
  // empty key, while "a=" is accepted and stores empty text.
  if (equals == std::string::npos || equals == 0) {
    return StepOutcome::failed("a default is KEY=VALUE, not " + assignment);
  }
  const std::string key = assignment.substr(0, equals);
  const std::string text = assignment.substr(equals + 1);
  // Starts as text and is replaced when a narrower reading fits, tried in the order boolean,
  // integer, number. "42" becomes an integer, "4.5" a double and "yes" stays text. "1e3" becomes
  // the double 1000, because the integer reading stops at the "e".
  platform::DefaultsValue value = text;
  std::int64_t integer = 0;
  const char* end = text.data() + text.size();
  if (text == "true" || text == "false") {
    value = text == "true";
  } else if (!text.empty() && std::from_chars(text.data(), end, integer).ptr == end) {
    value = integer;
  } else if (const auto number = parseNumber(text)) {
    value = *number;
  }
  if (!session.standardDefaults().set(std::move(value), key)) {
    return StepOutcome::failed("could not store the default " + key);
  }
  return StepOutcome::done();
}

/// The user's answer to the mail composer on screen: send, save, cancel, or fail (the mail
/// system's failure).
StepOutcome answerComposer(HostSession& session, platform::MailComposeViewController& composer,
                           const std::string& answer) {
  static constexpr std::pair<std::string_view, platform::MailComposeAnswer> kAnswers[] = {
      {"send", platform::MailComposeAnswer::send},
      {"save", platform::MailComposeAnswer::save},
      {"cancel", platform::MailComposeAnswer::cancel},
      {"fail", platform::MailComposeAnswer::fail},
  };
  // Indexed by the numeric value of the result, so the order must follow the enumerators of
  // MailComposeResult. Reordering either one would print the wrong word.
  static constexpr std::string_view kResults[] = {"cancelled", "saved", "sent", "failed"};
  for (const auto& [name, kind] : kAnswers) {
    if (answer != name) continue;
    // Finishing comes first: the result read next is unwrapped without a check and relies on this
    // call having set it.
    composer.finish(kind);
    const auto result = composer.result().value();
    session.out() << "answered " << answer << ": mail " << kResults[static_cast<int>(result)]
                  << std::endl;
    // The user sent or saved it: a mail that could not be written fails the run, as a share
    // does. "fail" is the mail system's failure the run asked for.
    if (result == platform::MailComposeResult::failed &&
        kind != platform::MailComposeAnswer::fail) {
      return StepOutcome::failed("the mail could not be written: " +
                                 composer.error().value_or(platform::MailComposeError{}).message);
    }
    return StepOutcome::done();
  }
  // Reached only when no answer matched; the composer has not been touched and stays open.
  return StepOutcome::failed("the mail composer takes send, save, cancel or fail, not \"" + answer +
                             "\"");
}

/// The application's delegate, which holds the app's services and coordinators.
std::shared_ptr<AppDelegate> appDelegate(HostSession& session) {
  // Null when there is no delegate or it is of another type; callers have to allow for that.
  return std::dynamic_pointer_cast<AppDelegate>(session.application().delegate());
}

/// The trip log's coordinator, as the app made it.
std::shared_ptr<TripLogCoordinator> tripLogCoordinator(HostSession& session) {
  // Each link of this chain can be missing while the app starts, so each is checked before the
  // next is asked. Null tells open to wait for the tabs.
  auto delegate = appDelegate(session);
  auto app = delegate ? delegate->appCoordinator() : nullptr;
  auto main = app ? app->mainCoordinator() : nullptr;
  if (!main) return nullptr;
  for (const auto& tab : main->tabs()) {
    if (auto found = std::dynamic_pointer_cast<TripLogCoordinator>(tab.coordinator)) return found;
  }
  return nullptr;
}

/// Opens a screen of the trip log as a user's tap would: the trip-log tab comes to the front and
/// its coordinator presents the screen for the newest saved trip (all of them for the report).
StepOutcome open(HostSession& session, const std::string& target) {
  // The name is checked before anything else, so that a misspelt screen fails at once and does not
  // wait for tabs first.
  if (target != "export-trip" && target != "export-report" && target != "share-trip") {
    return StepOutcome::failed("no screen " + target +
                               " (export-trip, export-report or share-trip)");
  }
  auto coordinator = tripLogCoordinator(session);
  if (!coordinator) return StepOutcome::notYet("the tabs are not up yet");
  if (platform::topMostPresented(session.window().rootViewController()) !=
      session.window().rootViewController()) {
    // Something is presented: it goes first.
    return StepOutcome::notYet("the trip log is covered; on screen: " + session.visibleScreen());
  }
  // The "0" is only the text for an error message; the enumerator picks the tab.
  const auto outcome = selectTab(session, static_cast<std::size_t>(MainTabs::tripLog), "0");
  if (outcome.kind != StepOutcome::Kind::done) return outcome;
  // Lets the tab change settle before the coordinator presents a screen on top of it.
  platform::RunLoop::main().runUntilIdle();
  // The delegate needs no check here, because the coordinator found above was reached through it.
  const AssembledServices& services = appDelegate(session)->services();
  const auto routesService = InjectedValues::routesService.get();
  const auto& routes = routesService->routes();
  // Handled before the empty check: the report takes the whole list, even one without trips, while
  // the other two screens need a first trip.
  if (target == "export-report") {
    coordinator->showReport(routes);
    return StepOutcome::done();
  }
  if (routes.empty()) return StepOutcome::failed("there is no saved trip to open " + target);
  if (target == "export-trip") {
    coordinator->showExport(routes.front());  // a header without points, as the trip log has it
    return StepOutcome::done();
  }
  // The saved-trip screen hands the trip up with its points.
  const auto stored =
      services.savedStorage->extendedRoute(routes.front()->routeID(), WithPoints::yes);
  // When the storage has no trip of that ID, the entry from the list is shared instead.
  coordinator->showShare(stored ? stored->model() : routes.front());
  return StepOutcome::done();
}

/// Answers the share sheet on show: "cancel", or the activity of that short name or type.
StepOutcome answerShareSheet(HostSession& session, platform::ActivityViewController& sheet,
                             const std::string& answer) {
  // Taken out first, as it is an answer to the sheet itself and not an activity to look up.
  if (answer == "cancel") {
    sheet.cancel();
    session.out() << "share sheet cancelled" << std::endl;
    return StepOutcome::done();
  }
  const auto type = platform::activityTypeNamed(answer);
  // The name has to resolve before the type is used, and the sheet can still turn that type down.
  // Both cases fail with the same message.
  if (!type || !sheet.complete(*type)) {
    return StepOutcome::failed("the share sheet (\"" + sheet.value("Subject").value_or("") +
                               "\") cannot answer \"" + answer +
                               "\" (save-to-files, save-image, mail, message, copy, an activity "
                               "type it does not exclude, or cancel)");
  }
  // Here the sheet accepted the activity but carrying it out went wrong, so this is reported apart
  // from a refusal.
  if (const auto& error = sheet.error()) {
    return StepOutcome::failed("the share with " + answer + " failed: " + *error);
  }
  session.out() << "shared with " << *type << std::endl;
  return StepOutcome::done();
}

// Tries the mail composer, then the share sheet, then an alert. The title's meaning depends on
// which is in front: "cancel" is a fixed word for the first two, but an action's title for an
// alert.
StepOutcome answer(HostSession& session, const std::string& title) {
  auto top = platform::topMostPresented(session.window().rootViewController());
  // A composer that is finished or still appearing is passed over. The search for an alert below
  // then normally ends in notYet, and a later try finds the composer ready.
  if (auto composer = std::dynamic_pointer_cast<platform::MailComposeViewController>(top);
      composer && !composer->isFinished() &&
      composer->appearanceState() == platform::ViewController::AppearanceState::appeared) {
    return answerComposer(session, *composer, title);
  }
  if (auto sheet = std::dynamic_pointer_cast<platform::ActivityViewController>(top)) {
    if (sheet->appearanceState() != platform::ViewController::AppearanceState::appeared) {
      return StepOutcome::notYet("the share sheet is still coming up");
    }
    return answerShareSheet(session, *sheet, title);
  }
  auto alert = session.shownAlert();
  if (!alert || alert->appearanceState() != platform::ViewController::AppearanceState::appeared) {
    return StepOutcome::notYet("no alert asked for it; on screen: " + session.visibleScreen());
  }
  session.reportShownAlert();  // one shown and answered within a turn is printed too
  for (const auto& action : alert->actions()) {
    if (reads(action->title(), title)) {
      // The action's own title is passed on, because the script may have given a localisation key
      // that the alert does not show. Of several matching actions, the first is used.
      alert->answer(action->title());
      session.out() << "answered " << title << std::endl;
      return StepOutcome::done();
    }
  }
  return StepOutcome::failed("the alert " + HostSession::describeAlert(*alert) +
                             " has no action \"" + title + "\"");
}

StepOutcome screenshot(HostSession& session, const std::string& name) {
  session.screenshot(name.empty() ? "step" : name);
  return StepOutcome::done();
}

// The kind is a template argument so that each instance is a plain function of the type the
// table's run pointer takes. The request is handed over without a look at the screen, so this is
// always done.
template <OutsideRequest::Kind kKind>
StepOutcome request(HostSession& session, const std::string& value) {
  session.deliver({kKind, value, std::nullopt});
  return StepOutcome::done();
}

using Arg = StepKind::Argument;

}  // namespace

// Built on the first call and constant from then on, so pointers to its rows stay valid. Names
// must be unique, since the lookup stops at the first match, and free of colons, since parseStep
// ends a name there.
const std::vector<StepKind>& stepKinds() {
  static const std::vector<StepKind> kinds = {
      {"default", StepLane::beforeLaunch, Arg::required, "KEY=VALUE",
       "before launch, store a standard user default (true or false, an\ninteger, a number, "
       "else text); T is 0",
       setDefault},
      {"tap", StepLane::screen, Arg::required, "ID|TITLE",
       "tap the front-most shown view with that accessibility identifier,\nor a button, "
       "label or segment reading that text or localisation\nkey (a switch row's title flips "
       "its switch); it waits while an alert\nor another screen covers the view; the tablet's "
       "trip screen\nnames padTrip.start, padTrip.end, padTrip.hud, "
       "map.expand\n(expand or collapse the map) and map.settings",
       tap},
      {"consent", StepLane::screen, Arg::none, "",
       "agree on the welcome page: tick its box and continue (as --consent);\nnothing to do "
       "when the user agreed on an earlier run",
       consent},
      {"tab", StepLane::screen, Arg::required, "N", "select tab N (0: the first)", tab},
      {"page", StepLane::screen, Arg::required, "N", "show trip page N (0: the first)", page},
      {"open-trip", StepLane::screen, Arg::required, "N",
       "tap trip card N of the trip log on screen (0: the newest); in edit\nmode this "
       "selects or deselects it",
       openTrip},
      {"rotate", StepLane::screen, Arg::required, "ORIENTATION",
       "turn the device: portrait, portrait-upside-down, landscape-left\nor landscape-right",
       rotate},
      {"screenshot", StepLane::screen, Arg::optional, "NAME",
       "write a screenshot (with --screenshots)", screenshot},
      {"open", StepLane::screen, Arg::required, "SCREEN",
       "open a screen of the trip log through its coordinator, as a tap\nwould: export-trip "
       "or share-trip (the newest saved trip) or\nexport-report (all saved trips)",
       open},
      {"answer", StepLane::alert, Arg::required, "TITLE",
       "answer the next alert with the action of that title or key; an\nalert without it "
       "fails the run (as --answer); the mail composer\ntakes send, save, cancel or fail; a share "
       "sheet takes\nsave-to-files, save-image, mail, message, copy, an activity type\nor cancel",
       answer},
      {"open-url", StepLane::request, Arg::required, "URL", "as --open-url",
       request<OutsideRequest::Kind::openURL>},
      {"quick-action", StepLane::request, Arg::required, "TYPE", "as --quick-action",
       request<OutsideRequest::Kind::quickAction>},
      {"user-activity", StepLane::request, Arg::required, "TYPE", "as --user-activity",
       request<OutsideRequest::Kind::userActivity>},
      {"app-intent", StepLane::request, Arg::required, "NAME", "as --app-intent",
       request<OutsideRequest::Kind::appIntent>},
  };
  return kinds;
}

// The match is exact and case counts. The pointer refers to a row of the static table, so callers
// must not free it; null means an unknown name.
const StepKind* findStepKind(std::string_view name) {
  const auto& kinds = stepKinds();
  const auto it = std::find_if(kinds.begin(), kinds.end(),
                               [&](const StepKind& kind) { return kind.name == name; });
  return it == kinds.end() ? nullptr : &*it;
}

// Only the first two colons separate, so "2.5:tap:a:b" is time 2.5, kind "tap" and argument "a:b".
// The checks run from left to right and the first problem found is the one reported.
platform::Result<HostStep, std::string> parseStep(std::string_view text) {
  const auto firstColon = text.find(':');
  if (firstColon == std::string_view::npos)
    return "a step is T:KIND[:ARG], not '" + std::string(text) + "'";
  const auto at = parseRunSeconds(text.substr(0, firstColon));
  if (!at) {
    return std::string("a step's time is seconds (") + kRunSecondsRange + "), not '" +
           std::string(text.substr(0, firstColon)) + "'";
  }
  const std::string_view rest = text.substr(firstColon + 1);
  const auto secondColon = rest.find(':');
  // Without a second colon the count is npos, and the name takes all the remaining text.
  const std::string_view name = rest.substr(0, secondColon);
  const StepKind* kind = findStepKind(name);
  if (!kind) return "unknown step kind '" + std::string(name) + "' (see korvane --help)";
  const std::string argument =
      secondColon == std::string_view::npos ? "" : std::string(rest.substr(secondColon + 1));
  // A trailing colon with nothing after it counts as no argument: "1:tab:" is refused here, while
  // "1:consent:" passes the next check.
  if (kind->argument == Arg::required && argument.empty()) {
    return "the step " + std::string(name) + " needs an argument";
  }
  if (kind->argument == Arg::none && !argument.empty()) {
    return "the step " + std::string(name) + " takes no argument";
  }
  if (kind->lane == StepLane::beforeLaunch && *at != 0) {
    return "the step " + std::string(name) + " runs before launch: its time is 0";
  }
  // The name and the argument are copied into strings, so the step does not depend on the text it
  // was parsed from.
  return HostStep{*at, std::string(name), argument};
}

std::string stepUsage() {
  constexpr std::size_t kColumn = 27;  // where descriptions start, as in the flags' list
  const std::string indent(kColumn, ' ');
  std::string text;
  for (const auto& kind : stepKinds()) {
    std::string head = "    T:" + std::string(kind.name);
    const std::string argument(kind.argumentName);
    if (kind.argument == Arg::required) head += ":" + argument;
    if (kind.argument == Arg::optional) head += "[:" + argument + "]";
    // Pads to the column, or by one space when the head is too long for it. "    T:tab:N" has 11
    // characters and gets 16 spaces; a head of 30 would get one, so that it never runs into its
    // description.
    head.resize(std::max(kColumn, head.size() + 1), ' ');
    std::string description(kind.description);
    for (std::size_t at = description.find('\n'); at != std::string::npos;
         at = description.find('\n', at + 1)) {
      // Indents each continuation line to the column. The search resumes just after the line
      // break, and the inserted spaces hold no further break, so the loop ends.
      description.insert(at + 1, indent);
    }
    text += head + description + "\n";
  }
  return text;
}

}  // namespace korvane::host
