/*
 * Turns routes into one CSV text, stores it in a folder of its own and later clears such folders
 * away. exportReport takes the text from content, which calls line once per route, and only then
 * makes the folder and writes the file through AtomicFileOutput. removeReportFolders runs apart
 * from that, without an exporter object, and knows the folders only by kFolderPrefix. Changing
 * that prefix would therefore leave the folders made earlier in place.
 */
#include "app/services/export/report_exporter.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <vector>

#include "app/core/duration_text.hpp"
#include "app/services/export/atomic_file_output.hpp"
#include "app/services/export/date_texts.hpp"
#include "platform/foundation/fatal_error.hpp"

namespace korvane {
namespace {

constexpr std::string_view kReportSeparator = "; ";

// A statistic an empty trip never set (the starting minimum, 1.79e308) or a broken one.
bool isMeasured(double value) {
  // The starting minimum of 1.79e308 is a finite number, so isfinite alone would let it through;
  // the bound of 1e308 stops it.
  return std::isfinite(value) && std::fabs(value) < 1e308;
}

// The search goes on behind the inserted text, so a quote just doubled is not found again: a"b
// becomes a""b and the loop ends. `what` must not be empty, since an empty text is found at every
// position and the loop would not end.
std::string replacedAll(std::string text, std::string_view what, std::string_view with) {
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

// A cell as a CSV reader must see it: quoted when it holds the separator, a quote or a line
// break, with its quotes doubled.
std::string csvCell(std::string text) {
  if (text.find_first_of(";\"\n\r") == std::string::npos) return text;
  return "\"" + replacedAll(std::move(text), "\"", "\"\"") + "\"";
}

std::string nameCell(const std::string& name) {
  std::string cell = replacedAll(name, "; ", " ");
  // The "'" goes in before csvCell runs, so it ends up inside the quotes: =a;b becomes "'=a;b".
  if (!cell.empty() && (cell[0] == '=' || cell[0] == '+' || cell[0] == '-' || cell[0] == '@')) {
    cell.insert(0, "'");
  }
  return csvCell(std::move(cell));
}

}  // namespace

ReportExporter::ReportExporter(std::shared_ptr<const trellium::IUnitsProvider> unitsProvider,
                               std::function<ReportAverageSpeed()> averageSpeedType,
                               std::shared_ptr<const platform::Clock> clock,
                               std::shared_ptr<trellium::ILogWriter> logWriter,
                               platform::Locale locale, platform::TimeZone timeZone)
    : unitsProvider_(std::move(unitsProvider)),
      averageSpeedType_(std::move(averageSpeedType)),
      clock_(std::move(clock)),
      logWriter_(std::move(logWriter)),
      reportDateFormatter_("dd MMM yyyy HH:mm:ss", locale, timeZone),
      creationDateFormatter_(platform::DateFormatter::shortDateTimePattern(locale), locale,
                             timeZone) {
  // The log writer may be null and is tested before each use; these three are used without a test.
  if (!unitsProvider_ || !averageSpeedType_ || !clock_) {
    platform::fatalError("ReportExporter needs a units provider, a settings reader and a clock");
  }
}

// The route must have a timeInfo(), which is dereferenced without a test. The ten cells below
// stand in the order of the ten titles in content(), so a column is added or moved in both places.
std::string ReportExporter::line(const trellium::Route& route) const {
  const trellium::RouteAdditionalInfo& info = route.additionalInfo();
  const trellium::RouteTimeInfo& times = *route.timeInfo();
  const trellium::IUnitsProvider& units = *unitsProvider_;
  // Tests the raw number before it is formatted, because a formatted text no longer shows that the
  // value was unset. The text still passes through csvCell, as a localised one may hold a ";".
  const auto measured = [](double value, auto text) {
    return isMeasured(value) ? csvCell(text(value)) : std::string();
  };
  const auto speed = [&](double value) { return units.speedText(value, 1, " "); };
  const auto elevation = [&](double value) { return units.elevationText(value, 0, " "); };
  const auto duration = [](double value) { return hoursMinutesSeconds(value, HourDigits::always); };

  double averageSpeed = info.averageSpeedMoving;
  if (averageSpeedType_() == ReportAverageSpeed::overall) {
    // Without this test a trip of no time would divide by zero. The 0 counts as measured, so the
    // cell shows a zero speed instead of staying empty; a distance of 9000 over a time of 1800
    // gives 5.
    averageSpeed = times.allTime == 0 ? 0 : info.distance / times.allTime;
  }
  // An average taken from an unset extreme would mean nothing, so both must be measured before
  // averageElevation() is used.
  const bool elevationsMeasured = isMeasured(info.minElevation) && isMeasured(info.maxElevation);

  const std::string cells[] = {
      nameCell(route.name()),
      csvCell(creationDateFormatter_.string(platform::Date{route.creationTime()})),
      measured(info.distance, [&](double value) { return units.distanceText(value, 1, " "); }),
      measured(times.allTime, duration),
      measured(times.travelledTime(), duration),
      measured(times.stoppedTime, duration),
      measured(info.maxSpeed, speed),
      measured(averageSpeed, speed),
      measured(info.maxElevation, elevation),
      elevationsMeasured ? csvCell(elevation(info.averageElevation())) : std::string(),
  };
  std::string text;
  for (std::size_t i = 0; i < std::size(cells); ++i) {
    // The separator goes in front of each cell but the first, so an empty last cell leaves the row
    // ending in "; " and every row keeps nine separators outside its quotes.
    if (i > 0) text += kReportSeparator;
    text += cells[i];
  }
  return text;
}

std::string ReportExporter::content(std::span<const trellium::RoutePtr> routes) const {
  // The line feed is put before each row, so the text has none at its end, and no routes give the
  // titles alone.
  std::string text =
      "Trip Name; Creation Date and Time; Distance; Time Summary; Travel Time; Stopped Time; "
      "Max. Speed; Avg. Speed; Max. Altitude; Avg. Altitude";
  for (const trellium::RoutePtr& route : routes) {
    text += '\n';
    text += line(*route);
  }
  return text;
}

platform::Result<ReportExporter::Report, ExportFailure> ReportExporter::exportReport(
    std::span<const trellium::RoutePtr> routes, std::string_view kind,
    const std::filesystem::path& folder) const {
  const std::string content = this->content(routes);
  // The clock is read once, so the file name, the subject and the text carry the same second.
  const std::string reportDate = reportDateFormatter_.string(clock_->now());
  std::string nameDate = reportDate;
  for (char& c : nameDate) {
    if (c == ' ' || c == ':') c = '_';
  }
  const std::string fileName =
      fileNameSafe("korvane_" + std::string(kind) + "report_" + nameDate + ".csv");

  // Both ways to fail end here, so each failure is logged, if there is a log writer, and returned
  // with the same description.
  const auto fail = [&](std::error_code error, std::string_view what) -> ExportFailure {
    ExportFailure failure{
        ExportFailure::Reason::writingFile, error,
        "Report " + fileName + " failed: " + std::string(what) + ": " + error.message()};
    if (logWriter_) logWriter_->write(trellium::LogPriority::error, failure.description);
    return failure;
  };

  // mkdtemp makes the folder with mode 0700 under a name nobody can guess beforehand.
  std::string pattern = (folder / (std::string(kFolderPrefix) + "XXXXXX")).string();
  // mkdtemp overwrites the six X in place, so it gets a writable copy of the pattern; the closing
  // zero is added by hand because the string's range leaves it out.
  std::vector<char> privateFolder(pattern.begin(), pattern.end());
  privateFolder.push_back('\0');
  if (::mkdtemp(privateFolder.data()) == nullptr) {
    // errno is read before fail() builds its texts, as later library calls may change it.
    return fail(std::error_code(errno, std::generic_category()), "no private folder");
  }
  const std::filesystem::path file = std::filesystem::path(privateFolder.data()) / fileName;

  std::error_code error;
  // `opened` lives until the end of the if and else, so an output that was not committed is gone
  // before rmdir runs. The order matters because rmdir removes only an empty folder.
  if (auto opened = AtomicFileOutput::open(file, 0600); opened.ok()) {
    AtomicFileOutput& output = *opened.value();
    output.append(content);
    auto committed = output.commit();
    if (committed.ok()) {
      const std::string label(kind);
      return Report{"Korvane - " + label + " report " + reportDate,
                    "Korvane\n" + label + " report\n" + reportDate, file};
    }
    error = committed.error();
  } else {
    error = opened.error();
  }
  ::rmdir(privateFolder.data());
  return fail(error, "the file could not be written");
}

std::size_t ReportExporter::removeReportFolders(const std::filesystem::path& folder,
                                                std::filesystem::file_time_type cutoff,
                                                trellium::ILogWriter* logWriter) {
  namespace fs = std::filesystem;
  std::size_t removed = 0;
  std::error_code error;
  // The calls with an error code do not throw; a folder that cannot be opened or read further ends
  // the loop, and the error is looked at after it.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    if (!path.filename().string().starts_with(kFolderPrefix)) continue;
    std::error_code entryError;
    // A symbolic link is never followed: only real folders the exporter made are removed.
    if (!it->is_directory(entryError) || it->is_symlink(entryError)) continue;
    // This is the folder's own time, which moves when entries are added or removed. On failure the
    // call returns the smallest time, which would pass for very old, so the error is tested before
    // the cutoff.
    const fs::file_time_type changed = fs::last_write_time(path, entryError);
    if (entryError || changed >= cutoff) continue;
    fs::remove_all(path, entryError);
    // A folder that cannot be removed is not counted and does not keep the loop from the next
    // ones.
    if (entryError) {
      if (logWriter) {
        logWriter->write(trellium::LogPriority::error,
                         "Old report " + path.string() + " stays: " + entryError.message());
      }
      continue;
    }
    ++removed;
  }
  // A missing folder simply means there are no reports to remove, so it is not logged.
  if (error && error != std::errc::no_such_file_or_directory && logWriter) {
    logWriter->write(trellium::LogPriority::error, "Old reports not removed: " + error.message());
  }
  return removed;
}

}  // namespace korvane
