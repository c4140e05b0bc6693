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
