#pragma once

namespace velmora {

// The whole program: decodes the built-in icon, opens the window with the program's options
// and runs it until it closes. Returns the exit status: 0 after a normal close, 1 when the
// window shell fails (after "Error: ..." on standard error), 101 when the icon is no PNG.
int run_program();

}  // namespace velmora
