#pragma once

namespace trellium {

/// The eight compass sectors of a heading, and `unknown` for the narrow bands between them
/// and for an undefined heading.
enum class CompassDirectionsEnum { N, NE, E, SE, S, SW, W, NW, unknown };

/// The sector of a heading in degrees clockwise from north. Each sector ends on a whole
/// degree and the next one starts a degree later, leaving one-degree `unknown` bands
/// (22 < h <= 23, 68 < h <= 69, ...); negative headings and 339 and above are north,
/// NaN is `unknown`.
CompassDirectionsEnum compassDirection(double degrees);

}  // namespace trellium
