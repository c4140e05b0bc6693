#pragma once

#include "ui/app.hpp"

namespace velmora {

// Notes every character of the texts App shows (folders, songs, paths, backups, status) for
// the font atlas. Called where those texts change, not every frame.
void want_glyphs_of(const App& app);

}  // namespace velmora
