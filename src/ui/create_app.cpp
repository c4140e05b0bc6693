/*
 * Builds the starting App: an empty state filled by one headphones scan.
 */
#include "ui/create_app.hpp"

namespace velmora {

App create_app() {
  App app;
  refresh_headphones(app);
  return app;
}

}  // namespace velmora
