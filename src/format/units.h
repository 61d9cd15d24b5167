#pragma once
// The units Publisher's documents measure in.

namespace glintmark::format {

constexpr double emuPerInch = 914400.0;
constexpr double emuPerPoint = 12700.0;
constexpr double twipsPerInch = 1440.0;

} // namespace glintmark::format
