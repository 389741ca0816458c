#include "programs/korvane/host_options.hpp"

#include <algorithm>

#include "platform/foundation/locale.hpp"
#include "platform/foundation/system_version.hpp"
#include "platform/foundation/time_zone.hpp"

namespace korvane::host {

std::string usageText() {
  return std::string(R"(usage: korvane [options]

Runs the Korvane app headless on the main run loop, as the phone platform would.

  --device phone|phone-classic|tablet   device profile (default phone)
  --appearance light|dark   the system's interface style (default light)
  --data-dir DIR         the app's data folder (default $KORVANE_DATA_DIR, else
                         $XDG_DATA_HOME/korvane)
  --locale ID            locale identifier ICU knows, e.g. en_US or de_DE
  --time-zone ID         time zone identifier ICU knows, e.g. Europe/Berlin
  --replay FILE          feed the location manager from a GPX or NMEA file
  --speed N|max          app time runs N times real time (default 1); max lets the clock
                         jump from one due event to the next, so a long track replays in seconds
  --deny-location        the user refused location use (otherwise it is allowed)
  --map-tiles FILE|URL   the maps' background: an MBTiles file, or a tile server's URL
                         template such as https://tiles.example.org/{z}/{x}/{y}.png ({s}
                         takes the subdomains a, b and c); sets the MapTilesSource default
                         for the run. Without it the maps draw a plain fill
  --geocoder URL         a geocoding server that speaks the Nominatim API, for street
                         names; sets the GeocoderURL default for the run
  --open-url URL         deliver an URL to open (may repeat)
  --quick-action TYPE    deliver a home-screen quick action (may repeat)
  --user-activity TYPE   deliver a user activity (may repeat)
  --app-intent NAME      perform the app intent NAME, such as StartRideIntent, as the system
                         does for an app shortcut (may repeat); prints
                         app-intent NAME dialog "TEXT"
  --at SECONDS           deliver the request just before it at that app time (seconds after
                         launch); without it a request comes right after launch
  --listen               while running, take open-URL, user-activity and app-intent requests
                         from the extensions and korvane-open on the socket
                         $XDG_RUNTIME_DIR/korvane/requests.sock (without XDG_RUNTIME_DIR:
                         /tmp/korvane-UID/requests.sock); prints "listening PATH" once ready;
                         each request is delivered and printed as --open-url,
                         --user-activity and --app-intent are
  --watch                link a watch: take korvane-watch on the socket
                         $XDG_RUNTIME_DIR/korvane/watch.sock (without XDG_RUNTIME_DIR:
                         /tmp/korvane-UID/watch.sock); prints "watch socket PATH" once ready,
                         "watch peer connected" and "watch peer left" as the watch comes and
                         goes, and for each command it sends a line such as
                         watch command startRoute carried out (state 1), or ignored
  --watch-socket PATH    the watch socket at PATH instead (implies --watch)
  --list-app-shortcuts   print the app's shortcuts (phrases, short title, image) and exit
  --consent              the user agrees on the welcome page (ticks its checkbox and taps
                         continue, as the step 0:consent; nothing to do once agreed)
  --answer TITLE         answer the next alert or action sheet with the action of that title
                         or localisation key (may repeat, used in order); an alert without
                         such an action fails the run
  --step T:KIND[:ARG]    a scripted user's step at T seconds of app time after launch (may
                         repeat); the kinds:
)") + stepUsage() +
         R"(                         Steps of one lane (the screen's, the alerts', the requests') run
                         in order; one that finds nothing to act on (or a view covered by an
                         alert or another screen) waits until a later step of its lane falls
                         due, and then fails the run, as does a step that never ran (a run
                         stopped by SIGTERM or SIGINT only names those). The flags above
                         that deliver requests and answers are steps too.
  --run-for SECONDS      stop after that much app time (default: once the replay has played
                         out and every request was delivered, plus 5 s; 10 s without either);
                         without it, a replay that has not started 30 s of app time after the
                         last step (location refused, no consent, an unanswered alert) ends
                         the run with status 7; SIGTERM or SIGINT stops the run earlier, the
                         same orderly way
  --screenshots DIR      write a PNG of the window at each change of the visible screen and
                         at the end
  --share-folder DIR     where a completed share sheet leaves what it shared: DIR/NNN-ACTIVITY/
                         with the files, pictures (PNG) and texts, and share.json describing
                         them (folders 0700, files 0600); without it nothing is written
  --cloud-database NAME  the private cloud database that mirrors saved trips: a PostgreSQL
                         connection string in libpq's forms (postgresql://user@host/db,
                         "host=... dbname=... user=...", service=NAME); the password comes
                         from ~/.pgpass or the file PGPASSFILE names, never from the name.
                         Without the flag the setting KorvaneCloudDatabase of the data folder's
                         standard defaults is used; without either there is no cloud account
  --system-version X.Y   the phone system's version the app behaves as (default
                         $KORVANE_SYSTEM_VERSION, else 17.0); below 14.0 the app keeps only the
                         classic widget's data
  --mail-outbox DIR      the device's mail account: a mail the user sends from the app (the
                         About screen's support row) is written into DIR as an RFC 5322 file
                         "<UTC time>-<random>.eml", a saved draft into DIR/Drafts (files 0600,
                         new folders 0700). Without it the device cannot send mail and the app
                         says so. The composer is answered with T:answer:send, save, cancel or
                         fail (the mail system failed), in the alerts' order
  --mail-from ADDRESS    the outbox's sender address (default korvane@localhost.invalid)
  --verbose              also print the app's log lines on stderr
  --help                 print this text

Exit status: 0 on success; 2 for a bad flag or value; 3 for an unreadable file; 4 when an
alert could not be answered as asked; 5 when --listen or --watch cannot open its socket
(another korvane listens there, or its folder is not private); 6 when a step failed (a tab, page or
trip that does not exist, an unknown orientation, a default that could not be stored, a step
that never ran, an answer no alert asked for, a tap on a view that stayed covered); 7 when
the replay could not start; 8 when something the app meant to store was not stored at the end
(each failure is printed as "store write failed: REASON" when it begins); 9 when the trip store
failed to load ("store failed to load: REASON"; its files are left as they were); 10 when
another korvane uses the data folder (one app per data folder: each holds an exclusive lock
on DIR/app.lock while it runs; quillet and tamsel read beside it).
)";
}

namespace {

/// local@domain in printable ASCII, without spaces, brackets, quotes or a second "@": an address
/// that goes into the From header as it is.
bool isMailAddress(std::string_view text) {
  const auto at = text.find('@');
  if (at == 0 || at == std::string_view::npos || at + 1 >= text.size()) return false;
  if (text.find('@', at + 1) != std::string_view::npos || text.size() > 254) return false;
  constexpr std::string_view kSpecials = "<>()[]\\,;:\"";
  return std::none_of(text.begin(), text.end(), [&](char c) {
    return c <= ' ' || c >= 0x7f || kSpecials.find(c) != std::string_view::npos;
  });
}

}  // namespace

std::variant<HostOptions, ParseError> parseHostOptions(const std::vector<std::string>& arguments) {
  HostOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& flag = arguments[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= arguments.size()) return std::nullopt;
      return arguments[++i];
    };
    auto missing = [&] { return ParseError{"korvane: " + flag + " needs a value"}; };
    if (flag == "--help" || flag == "-h") {
      options.help = true;
    } else if (flag == "--consent") {
      options.consent = true;
    } else if (flag == "--deny-location") {
      options.denyLocation = true;
    } else if (flag == "--listen") {
      options.listen = true;
    } else if (flag == "--watch") {
      options.watch = true;
    } else if (flag == "--watch-socket") {
      auto v = value();
      if (!v || v->empty()) return missing();
      options.watch = true;
      options.watchSocket = *v;
    } else if (flag == "--list-app-shortcuts") {
      options.listAppShortcuts = true;
    } else if (flag == "--verbose") {
      options.verbose = true;
    } else if (flag == "--device") {
      auto v = value();
      if (!v) return missing();
      if (*v != "phone" && *v != "phone-classic" && *v != "tablet") {
        return ParseError{"korvane: unknown device '" + *v +
                          "' (expected phone, phone-classic or tablet)"};
      }
      options.device = *v;
    } else if (flag == "--appearance") {
      auto v = value();
      if (!v) return missing();
      if (*v != "light" && *v != "dark") {
        return ParseError{"korvane: unknown appearance '" + *v + "' (expected light or dark)"};
      }
      options.darkAppearance = *v == "dark";
    } else if (flag == "--data-dir" || flag == "--replay" || flag == "--screenshots" ||
               flag == "--share-folder" || flag == "--locale" || flag == "--time-zone" ||
               flag == "--cloud-database" || flag == "--map-tiles" || flag == "--geocoder") {
      auto v = value();
      if (!v || v->empty()) return missing();
      if (flag == "--map-tiles") options.mapTiles = *v;
      if (flag == "--geocoder") options.geocoder = *v;
      if (flag == "--data-dir") options.dataDir = *v;
      if (flag == "--replay") options.replay = *v;
      if (flag == "--screenshots") options.screenshots = *v;
      if (flag == "--share-folder") options.shareFolder = *v;
      if (flag == "--locale") {
        if (!platform::Locale(*v).isKnown()) {
          return ParseError{"korvane: unknown locale '" + *v + "' (expected e.g. en_US or de_DE)"};
        }
        options.locale = *v;
      }
      if (flag == "--time-zone") {
        if (!platform::TimeZone(*v).isKnown()) {
          return ParseError{"korvane: unknown time zone '" + *v +
                            "' (expected e.g. Europe/Berlin or UTC)"};
        }
        options.timeZone = *v;
      }
      if (flag == "--cloud-database") options.cloudDatabase = *v;
    } else if (flag == "--mail-outbox") {
      auto v = value();
      if (!v || v->empty()) return missing();
      options.mailOutbox = *v;
    } else if (flag == "--mail-from") {
      auto v = value();
      if (!v) return missing();
      if (!isMailAddress(*v)) {
        return ParseError{"korvane: --mail-from takes an address such as rider@example.org, not '" +
                          *v + "'"};
      }
      options.mailFrom = *v;
    } else if (flag == "--system-version") {
      auto v = value();
      if (!v) return missing();
      if (!platform::SystemVersion::parse(*v)) {
        return ParseError{"korvane: --system-version takes N or N.M, such as 16.4, not '" + *v +
                          "'"};
      }
      options.systemVersion = *v;
    } else if (flag == "--speed") {
      auto v = value();
      if (!v) return missing();
      if (*v == "max") {
        options.speed = std::nullopt;
      } else {
        const auto n = parseNumber(*v);
        if (!n || *n <= 0) {
          return ParseError{"korvane: --speed takes a positive number or max, not '" + *v + "'"};
        }
        options.speed = *n;
      }
    } else if (flag == "--run-for" || flag == "--at") {
      auto v = value();
      if (!v) return missing();
      const auto n = parseNumber(*v);
      if (!n || *n < 0) {
        return ParseError{"korvane: " + flag + " takes seconds (0 or more), not '" + *v + "'"};
      }
      if (flag == "--run-for") {
        options.runFor = *n;
      } else {
        if (options.requests.empty() || options.requests.back().at) {
          return ParseError{
              "korvane: --at must follow --open-url, --quick-action, --user-activity or "
              "--app-intent"};
        }
        options.requests.back().at = *n;
      }
    } else if (flag == "--open-url" || flag == "--quick-action" || flag == "--user-activity" ||
               flag == "--app-intent") {
      auto v = value();
      if (!v || v->empty()) return missing();
      const auto kind = flag == "--open-url"        ? OutsideRequest::Kind::openURL
                        : flag == "--quick-action"  ? OutsideRequest::Kind::quickAction
                        : flag == "--user-activity" ? OutsideRequest::Kind::userActivity
                                                    : OutsideRequest::Kind::appIntent;
      options.requests.push_back({kind, *v, std::nullopt});
    } else if (flag == "--step") {
      auto v = value();
      if (!v || v->empty()) return missing();
      auto step = parseStep(*v);
      if (auto* error = std::get_if<std::string>(&step)) {
        return ParseError{"korvane: --step " + *v + ": " + *error};
      }
      options.steps.push_back(std::get<HostStep>(std::move(step)));
    } else if (flag == "--answer") {
      auto v = value();
      if (!v || v->empty()) return missing();
      options.answers.push_back(*v);
    } else {
      return ParseError{"korvane: unknown flag '" + flag + "' (see korvane --help)"};
    }
  }
  if (options.mailFrom && !options.mailOutbox) {
    return ParseError{"korvane: --mail-from names the sender of --mail-outbox, which is missing"};
  }
  return options;
}

}  // namespace korvane::host
