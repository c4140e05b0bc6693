# The window's built-in fonts (DejaVu, from fonts-dejavu-core) and the program target maker.
find_file(VELMORA_FONT_SANS DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu REQUIRED)
find_file(VELMORA_FONT_SANS_BOLD DejaVuSans-Bold.ttf PATHS /usr/share/fonts/truetype/dejavu
          REQUIRED)
find_file(VELMORA_FONT_MONO DejaVuSansMono.ttf PATHS /usr/share/fonts/truetype/dejavu REQUIRED)
velmora_embed(velmora_ui velmora_font_sans ${VELMORA_FONT_SANS})
velmora_embed(velmora_ui velmora_font_sans_bold ${VELMORA_FONT_SANS_BOLD})
velmora_embed(velmora_ui velmora_font_mono ${VELMORA_FONT_MONO})

# velmora_add_program(<target> <icon.png> [<entry.cpp>]): the program from src/main with the given
# bytes as its built-in icon. Tests build a second one with bytes that are not a PNG; a
# benchmark gives its own entry around the same program.
function(velmora_add_program target icon)
  set(entry ${PROJECT_SOURCE_DIR}/src/main/main.cpp)
  if(ARGC GREATER 2)
    set(entry ${ARGV2})
  endif()
  add_executable(${target} ${entry} ${PROJECT_SOURCE_DIR}/src/main/program.cpp)
  target_link_libraries(${target} PRIVATE velmora_ui)
  velmora_embed(${target} velmora_icon_png ${icon})
endfunction()
