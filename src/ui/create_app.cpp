#include "ui/create_app.hpp"

#include "ui/app_glyphs.hpp"

namespace velmora {

App create_app() {
  App app;
  refresh_headphones(app);
  want_glyphs_of(app);
  return app;
}

}  // namespace velmora
