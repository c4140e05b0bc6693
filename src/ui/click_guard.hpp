#pragma once

#include <string_view>

namespace velmora {

// The second press of a double click lands on whatever the first click's work moved under
// the pointer: after "Restore" a safety backup tops the list and every row moves down one,
// after "Create playlists" the status line pushes the panel down. So the widgets whose
// click changes the window note themselves here, and the second press of a double click on
// one of them is dropped unless that widget was drawn since, still in its place and still
// acting on the same thing. A double click on a widget that stayed put acts twice, as
// elsewhere.

// At the start of each frame, before any widget: drops the press when it must be.
void guard_double_clicks();

// Right after an acting widget, in every frame it is drawn: `target` names what a click on
// it acts on (a backup's name, a folder), `clicked` whether the toolkit reported it clicked.
void guarded_item(std::string_view target, bool clicked);

}  // namespace velmora
