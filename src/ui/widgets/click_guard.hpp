#pragma once

namespace velmora {

// The widgets whose click does one whole piece of work ("Restore", "Create playlists", a
// headphones entry) act once per double click. The second press would land on whatever the
// first click's work put under the pointer (after "Restore" a safety backup tops the list and
// every row moves down one; after "Create playlists" the status line pushes the panel down),
// or repeat the work on the same thing. So these widgets note an acting click here, and the
// further presses of a run of quick clicks after it (double, triple...) are dropped.

// At the start of each frame, before any widget: drops the press when it must be.
void guard_double_clicks();

// Right after an acting widget: `clicked` is whether the toolkit reported it clicked.
void guarded_item(bool clicked);

}  // namespace velmora
