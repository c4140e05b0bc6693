#pragma once

#include "ui/app.hpp"

namespace velmora {

// The application state as the window starts with it: empty, then filled by the first scan
// for headphones (which opens the first ones found).
App create_app();

}  // namespace velmora
