#pragma once

struct GLFWwindow;

namespace velmora {

// Stands between the window system and the toolkit's backend for keys and mouse buttons:
// key taps are handed over so the toolkit sees each one (see KeyEventQueue), and the
// presses that came in while blocking work held the frame are dropped.

// Once the backend has installed its own callbacks; this one hands events on to them.
void install_input_guard(GLFWwindow* window);

// At the start of each frame, after the backend's new frame and before the toolkit's.
void guard_input_for_frame(GLFWwindow* window);

// Right after each frame: when blocking work ran in it, takes in the events that came
// meanwhile and drops every key and button press among them (and those still waiting), so
// none of them presses a widget. A button pressed then and still held stays up for the
// toolkit until it is let go.
void drop_input_from_blocking_work();

// The button as the toolkit should see it: down, and not a dropped press.
bool toolkit_sees_button_down(GLFWwindow* window, int button);

// Key events that wait for a later frame.
bool key_events_waiting();

}  // namespace velmora
