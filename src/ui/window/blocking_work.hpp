#pragma once

namespace velmora {

// The window does not respond while a scan, an open, the folder picker, a create or a
// restore runs inside a frame; the clicks and keys the user gives meanwhile wait in the
// window system's queue. The window loop drops the presses among them, so that none starts
// the work again or acts on a list the work has changed. The work notes itself here.

// Called by every piece of work that blocks the frame, once it has run.
void blocking_work_ran();

// Whether work ran since the last call; the window loop asks once after each frame.
bool take_blocking_work();

}  // namespace velmora
