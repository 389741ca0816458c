// The trip log's cards on the phone and the tablet, over a store of saved trips with their
// preview files: previews read after the log made its cards (a launch that shows the log before
// the stored previews are in) still show on them, and in every locale the cards read left to
// right under their titles and the statistics row counts in the locale's digits; in edit mode the
// narrower cards still show every value whole.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/kit/named_colors.hpp"
#include "app/modules/trip_log/statistics_collection_cell.hpp"
#include "app/modules/trip_log/trip_log_collection_cell.hpp"
#include "app/modules/trip_log/trip_log_view_controller.hpp"
#include "app/services/route_previews_helper.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/foundation/calendar.hpp"
#include "platform/foundation/date_formatter.hpp"
#include "platform/graphics/image_context.hpp"
#include "platform/localization/localization.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/image_view.hpp"
#include "platform/ui/navigation_controller.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/window.hpp"
#include "tests/app/kit/fake_screen_environment.hpp"
#include "tests/app/storage/saved_routes_fakes.hpp"
#include "tests/app/storage/storage_test_support.hpp"
#include "tracking/formatter.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {
namespace {

constexpr double kCardsFirstTrip = 819'000'000;  // seconds since 2001, a December day of 2026
constexpr int kCardsTrips = 3;

class CardsKilometres final : public trellium::IUnitsSettings {
 public:
  trellium::Units speedUnitType() const override { return trellium::Units::km; }
};

struct CardsDevice {
  const char* name;
  platform::DeviceProfile profile;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const CardsDevice& device, std::ostream* out) {
  *out << device.name;
}

class TripLogCardsTest : public storage_test::StoreFixture,
                         public ::testing::WithParamInterface<CardsDevice> {
 protected:
  ~TripLogCardsTest() override {
    platform::Locale::setCurrentOverride(std::nullopt);
    closeLog();
    service.reset();
  }

  /// Saved trips an hour apart, each with a preview file, and the service over them, which has
  /// asked for the stored previews (held in `previews` until the test hands them over).
  void storeTrips() {
    loadSynchronously();
    const platform::Size size = RoutePreviewsHelper::previewSize(
        GetParam().profile.model.idiom == platform::UserInterfaceIdiom::phone,
        {GetParam().profile.screenWidth, GetParam().profile.screenHeight});
    // A black picture: nothing like the card's own colours.
    const std::string png = platform::ImageContext(size, 1, platform::ImageContext::Opacity::opaque)
                                .makeImage()
                                ->encodePNG();
    for (int i = 0; i < kCardsTrips; ++i) {
      auto trip = storage_test::route(kCardsFirstTrip + i * 3600.0);
      savedStorage->saveRoute(*trip);
      previews->files[std::to_string(trip->routeID())] = png;
    }
    drain();
    service = SavedRoutesService::create(savedStorage, provider, previews,
                                         std::make_shared<FakeAnalytics>(), logger, env.runLoop(),
                                         [](std::function<void()> work) { work(); });
    service->reloadRoutes();
    env.runUntilIdle();
  }

  /// The trip log on the device's screen, in the locale in force.
  void openLog() {
    screenEnvironment = std::make_unique<testing::FakeScreenEnvironment>(GetParam().profile);
    units = std::make_shared<trellium::UnitsProvider>(std::make_shared<CardsKilometres>(),
                                                      platform::Locale::current());
    screen = TripLogViewController::make({service, provider, units, screenEnvironment->value()}, {},
                                         {}, {}, {});
    window = screenEnvironment->makeWindow();
    window->setRootViewController(std::make_shared<platform::NavigationController>(screen));
    window->makeKeyAndVisible();
    settle();
  }
  void closeLog() {
    window.reset();
    screen.reset();
    env.runUntilIdle();
  }
  void settle() {
    env.runUntilIdle();
    window->layoutIfNeeded();
  }

  std::vector<std::shared_ptr<TripLogCollectionCell>> cards() const {
    std::vector<std::shared_ptr<TripLogCollectionCell>> shown;
    for (std::size_t row = 0; row < kCardsTrips; ++row) {
      if (auto card = std::dynamic_pointer_cast<TripLogCollectionCell>(
              screen->collectionView->cellForItem({TripLogDataSource::trips, row}))) {
        shown.push_back(card);
      }
    }
    return shown;
  }

  std::shared_ptr<FakePreviews> previews = std::make_shared<FakePreviews>();
  std::shared_ptr<SavedRoutesService> service;
  std::unique_ptr<testing::FakeScreenEnvironment> screenEnvironment;
  std::shared_ptr<trellium::UnitsProvider> units;
  std::shared_ptr<TripLogViewController> screen;
  std::shared_ptr<platform::Window> window;
};

INSTANTIATE_TEST_SUITE_P(
    Devices, TripLogCardsTest,
    ::testing::Values(CardsDevice{"Phone", platform::DeviceProfile::phone()},
                      CardsDevice{"SmallPhone", platform::DeviceProfile::phoneClassic()},
                      CardsDevice{"Tablet", platform::DeviceProfile::tablet()}),
    [](const auto& info) { return std::string(info.param.name); });

// The log made its cards before the stored previews were read (on the tablet the log is laid
// out at launch, behind the trip screen): once they are read every card shows its picture, and
// the next appearance, which rebuilds nothing, keeps them.
TEST_P(TripLogCardsTest, StoredPreviewsReadAfterTheCardsWereMadeShowOnThem) {
  storeTrips();
  openLog();
  const auto made = cards();
  ASSERT_EQ(made.size(), static_cast<std::size_t>(kCardsTrips));
  for (const auto& card : made) {
    ASSERT_EQ(card->mapImageView.lock()->image().get(), nullptr) << "no preview is read yet";
  }

  ASSERT_TRUE(previews->loadCompletion);
  previews->loadCompletion(previews->files);
  settle();
  const auto& routes = service->routes();
  const auto shown = cards();
  ASSERT_EQ(shown.size(), routes.size());
  for (std::size_t row = 0; row < shown.size(); ++row) {
    SCOPED_TRACE(row);
    const auto preview = service->previewImage(routes[row]->routeID());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(shown[row]->mapImageView.lock()->image().get(), preview.get());
  }

  screen->viewWillAppear(false);
  settle();
  for (const auto& card : cards()) EXPECT_NE(card->mapImageView.lock()->image().get(), nullptr);
}

/// The left edge of what is drawn in `label`'s frame over the card's background, in the
/// card's points; none when nothing is drawn there.
std::optional<double> inkLeft(const platform::Image& card, const platform::Label& label,
                              const platform::View& cardView, const platform::Color& background) {
  const platform::Rect frame = label.convert(label.bounds(), &cardView);
  const double scale = card.scale();
  for (int x = static_cast<int>(frame.minX() * scale); x < static_cast<int>(frame.maxX() * scale);
       ++x) {
    for (int y = static_cast<int>(frame.minY() * scale); y < static_cast<int>(frame.maxY() * scale);
         ++y) {
      const platform::Color c = card.pixel(x, y);
      const double difference = std::abs(c.red - background.red) +
                                std::abs(c.green - background.green) +
                                std::abs(c.blue - background.blue);
      if (difference > 0.3) return x / scale;
    }
  }
  return std::nullopt;
}

// In every locale a card reads left to right as its titles do: the trip's name (Arabic first
// in ar_EG), the distance and the elapsed time start at their titles' edge, not at the column's
// far end; and the statistics row counts the trips in the locale's digits, as the statistics
// screen does.
TEST_P(TripLogCardsTest, CardsReadLeftToRightAndTheCountIsInTheLocalesDigits) {
  struct Row {
    const char* locale;
    const char* count;  // three trips
  };
  const Row rows[] = {
      {"en_US", "3"},
      {"de_DE", "3"},
      {"ar_EG", "\u0663"},  // Arabic-Indic three
      {"ja_JP", "3"},
  };
  storeTrips();
  previews->loadCompletion(previews->files);
  env.runUntilIdle();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.locale);
    platform::Locale::setCurrentOverride(row.locale);
    // Named by the app's rule in the locale: its date, then the kind of trip.
    const platform::DateFormatter dayMonthYear{std::string(trellium::kDayMonthYearPattern)};
    for (const auto& listed : std::vector(service->routes())) {
      auto named = storage_test::route(listed->creationTime());
      named->setName(trellium::defaultRouteTitle(*named, dayMonthYear,
                                                 platform::Calendar::current(),
                                                 platform::LocalizationTable::main()));
      service->update(named);
    }
    drain();
    openLog();

    auto statistics = std::dynamic_pointer_cast<StatisticsCollectionCell>(
        screen->collectionView->cellForItem({TripLogDataSource::statistics, 0}));
    ASSERT_NE(statistics, nullptr);
    EXPECT_EQ(statistics->countLabel->text(), row.count);

    const platform::Color background = color(NamedColor::cellLightBgColor).resolved(false);
    for (const auto& card : cards()) {
      SCOPED_TRACE(card->tripDateLabel->text());
      const auto image = platform::Renderer::render(*card, 2);
      ASSERT_NE(image, nullptr);
      const auto left = [&](const std::shared_ptr<platform::Label>& label) {
        return inkLeft(*image, *label, *card, background);
      };
      constexpr double kBearing = 3;  // points a glyph may stand off its origin
      const auto name = left(card->tripDateLabel);
      ASSERT_TRUE(name);
      EXPECT_LE(*name - card->tripDateLabel->convert(platform::Point{0, 0}, card.get()).x,
                kBearing);
      for (const auto& [title, value] :
           {std::pair{card->distanceTitleLabel, card->distanceLabel},
            std::pair{card->tripTimeTitleLabel, card->tripTimeLabel}}) {
        SCOPED_TRACE(value->text());
        const auto titleLeft = left(title);
        const auto valueLeft = left(value);
        ASSERT_TRUE(titleLeft && valueLeft);
        EXPECT_NEAR(*valueLeft, *titleLeft, kBearing) << "the value stands under its title";
      }
    }
    closeLog();
  }
}

// In edit mode the cards move aside for their checkboxes and grow narrower: the values still
// show whole, side by side, in every locale (German writes the longest elapsed time,
// "0Std01Min40S").
TEST_P(TripLogCardsTest, InEditModeEveryValueShowsWhole) {
  storeTrips();
  previews->loadCompletion(previews->files);
  env.runUntilIdle();
  for (const char* locale : {"en_US", "de_DE", "ar_EG", "ja_JP"}) {
    SCOPED_TRACE(locale);
    platform::Locale::setCurrentOverride(locale);
    openLog();
    screen->toggleEditingState();
    env.advance(1);
    settle();
    const auto shown = cards();
    ASSERT_FALSE(shown.empty());
    for (const auto& card : shown) {
      ASSERT_TRUE(card->isEditing());
      const auto& distance = card->distanceLabel;
      const auto& time = card->tripTimeLabel;
      SCOPED_TRACE(distance->text() + " " + time->text());
      for (const auto& value : {distance, time}) {
        EXPECT_LE(value->intrinsicContentSize().width, value->bounds().width()) << value->text();
      }
      EXPECT_LE(distance->frame().maxX(), time->frame().minX()) << "side by side";
      EXPECT_LE(time->frame().maxX(), card->bgView->bounds().maxX());
    }
    closeLog();
  }
}

}  // namespace
}  // namespace korvane
