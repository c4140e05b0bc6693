// The program's build of Dear ImGui, used by every file that includes the toolkit's headers.
#pragma once

// Names on the headphones hold characters past U+FFFF: emoji, flags, CJK Extension B.
#define IMGUI_USE_WCHAR32

// A long list of songs is more than 65,536 vertices in one window.
#define ImDrawIdx unsigned int

// FreeType rasterizes the atlas, so colour emoji fonts can be drawn.
#define IMGUI_ENABLE_FREETYPE
