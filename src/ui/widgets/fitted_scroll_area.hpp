#pragma once

#include <imgui.h>

namespace velmora {

// A vertical scroll area as tall as its contents, but never taller than max_height. Its
// contents are measured as they are drawn and the height follows from the next frame on, as
// the toolkit's own auto-sized windows do.
class FittedScrollArea {
 public:
  FittedScrollArea(const char* name, float max_height);
  ~FittedScrollArea();
  FittedScrollArea(const FittedScrollArea&) = delete;
  FittedScrollArea& operator=(const FittedScrollArea&) = delete;

 private:
  ImGuiID id_;
};

}  // namespace velmora
