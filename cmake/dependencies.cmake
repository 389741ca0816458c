# Every outside library comes from Debian's packages (scripts/setup installs them).
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
include(GoogleTest)
find_package(benchmark REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(nlohmann_json REQUIRED)
find_package(spdlog REQUIRED)
find_package(fmt REQUIRED)
find_package(LibXml2 REQUIRED)
# Debian ships only a find module for GeographicLib; wrap its result in a target.
find_library(GEOGRAPHICLIB_LIBRARY GeographicLib REQUIRED)
add_library(GeographicLib::GeographicLib UNKNOWN IMPORTED)
set_target_properties(GeographicLib::GeographicLib PROPERTIES IMPORTED_LOCATION ${GEOGRAPHICLIB_LIBRARY})
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
# Screenshots are deflated by zlib; libdeflate gives their Adler-32 sums.
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
find_package(ZLIB REQUIRED)
pkg_check_modules(PANGO REQUIRED IMPORTED_TARGET pangocairo)
pkg_check_modules(RSVG REQUIRED IMPORTED_TARGET librsvg-2.0)
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
# The mail composer writes its messages as MIME files with GMime.
pkg_check_modules(GMIME REQUIRED IMPORTED_TARGET gmime-3.0)
# Map tiles: JPEG tiles decode through libjpeg; tile servers and geocoding servers are reached
# through libcurl.
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
