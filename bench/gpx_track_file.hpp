#pragma once

// Generated drives as GPX 1.1 files, for the benchmarks that read GPX or replay it: the way a
// phone app writes them (elevation, time and a track-point extension's speed and course), or
// plain (latitude, longitude, elevation and time: the shape most files have).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <utility>

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/files.hpp"

namespace korvane::bench {

struct TrackFix {
  double latitude = 0;
  double longitude = 0;
  double elevation = 0;
  double speed = 0;   // m/s
  double course = 0;  // degrees
};

/// Whether each track point carries the extension's speed and course.
enum class TrackPoints { withExtensions, plain };

/// Writes `points` fixes a second apart, from 2024-05-01 00:00:00 UTC, into `path`.
inline void writeTrackFile(const std::filesystem::path& path, std::size_t points,
                           const std::function<TrackFix(std::size_t)>& fixAt, TrackPoints shape) {
  std::ofstream out(path);
  out << R"(<?xml version="1.0" encoding="UTF-8"?>)"
      << "\n<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\""
         " xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\">\n"
         "<trk><name>bench</name><trkseg>\n";
  char line[512];
  for (std::size_t i = 0; i < points; ++i) {
    const long second = static_cast<long>(i);
    const TrackFix fix = fixAt(i);
    std::snprintf(line, sizeof line,
                  "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele>"
                  "<time>2024-05-%02ldT%02ld:%02ld:%02ldZ</time>",
                  fix.latitude, fix.longitude, fix.elevation, 1 + second / 86400,
                  second / 3600 % 24, second / 60 % 60, second % 60);
    out << line;
    if (shape == TrackPoints::withExtensions) {
      std::snprintf(line, sizeof line,
                    "<extensions><gpxtpx:TrackPointExtension><gpxtpx:speed>%.2f</gpxtpx:speed>"
                    "<gpxtpx:course>%.1f</gpxtpx:course></gpxtpx:TrackPointExtension>"
                    "</extensions>",
                    fix.speed, fix.course);
      out << line;
    }
    out << "</trkpt>\n";
  }
  out << "</trkseg></trk></gpx>\n";
  if (!out) platform::fatalError("cannot write the benchmark track");
}

/// writeTrackFile once per `name`: the same name gives the same file for the life of the process.
inline std::filesystem::path trackFile(const std::string& name, std::size_t points,
                                       const std::function<TrackFix(std::size_t)>& fixAt,
                                       TrackPoints shape = TrackPoints::withExtensions) {
  static platform::files::ScratchDirectory folder("korvane-gpx-bench");
  static std::map<std::string, std::filesystem::path> made;
  if (auto found = made.find(name); found != made.end()) return found->second;
  const auto path = folder.path() / (name + ".gpx");
  writeTrackFile(path, points, fixAt, shape);
  return made.emplace(name, path).first->second;
}

/// A regular drive over a grid: cheap to make at a million points.
inline std::filesystem::path trackFile(std::size_t points,
                                       TrackPoints shape = TrackPoints::withExtensions) {
  const std::string kind = shape == TrackPoints::plain ? "plain-track-" : "track-";
  return trackFile(
      kind + std::to_string(points), points,
      [](std::size_t i) {
        return TrackFix{47.0 + 0.0001 * static_cast<double>(i % 20000),
                        8.0 + 0.0001 * static_cast<double>(i / 20000),
                        400.0 + static_cast<double>(i % 97), 10.0 + static_cast<double>(i % 13),
                        static_cast<double>(i % 360)};
      },
      shape);
}

/// A drive as a receiver records it, with seeded noise: speed and heading wander, the position
/// follows them with a few metres of jitter, and the car stops now and then.
inline std::filesystem::path noisyDriveFile(std::size_t points, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> jitter(0, 3e-5);  // about 3 m
  std::uniform_real_distribution<double> wander(-1, 1);
  double latitude = 47.37, longitude = 8.54, elevation = 410, speed = 10, heading = 60;
  return trackFile(
      "drive-" + std::to_string(points) + "-" + std::to_string(seed), points, [&](std::size_t i) {
        const bool stopped = i % 900 >= 870;  // 30 s at a light every 15 minutes
        speed = stopped ? 0 : std::clamp(speed + wander(random), 2.0, 30.0);
        heading = std::fmod(heading + 8 * wander(random) + 360, 360);
        const double radians = heading * std::numbers::pi / 180;
        latitude += speed * std::cos(radians) / 111'320;
        longitude +=
            speed * std::sin(radians) / (111'320 * std::cos(latitude * std::numbers::pi / 180));
        elevation += wander(random) * 0.5;
        return TrackFix{latitude + jitter(random), longitude + jitter(random), elevation, speed,
                        heading};
      });
}

}  // namespace korvane::bench
