// A complete, tiny set of the show's data files for tests: every image at the size its
// effect expects (flat or simple patterns), twelve short clips and a silent module of 44
// orders.
#pragma once

#include <filesystem>

namespace fixtures {

void WriteShowData(const std::filesystem::path& dataDir);

}  // namespace fixtures
