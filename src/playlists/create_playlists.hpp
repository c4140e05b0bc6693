#pragma once

#include <filesystem>
#include <string>

#include "playlists/expected.hpp"
#include "playlists/plan.hpp"

namespace velmora {

// Backs up SYSTEM, writes one SYSTEM/<folder>.temp per playlist, then PL.TXT. Returns the
// backup's name or the first error.
Expected<std::string> create_playlists(const std::filesystem::path& root, const Plan& plan);

}  // namespace velmora
