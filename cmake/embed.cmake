# velmora_embed(<target> <symbol> <file>) compiles the bytes of <file> into <target>.
# C++ code that uses them declares the two bounds itself:
#   extern "C" const unsigned char <symbol>[]; extern "C" const unsigned char <symbol>_end[];
# A zero byte follows the data, so texts can also be read as C strings.
function(velmora_embed target symbol file)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp)
  file(WRITE ${out}.in
    "// Generated: embeds ${file}\n"
    "__asm__(\".section .rodata\\n\"\n"
    "        \".global ${symbol}\\n\"\n"
    "        \".balign 16\\n\"\n"
    "        \"${symbol}:\\n\"\n"
    "        \".incbin \\\"${file}\\\"\\n\"\n"
    "        \".global ${symbol}_end\\n\"\n"
    "        \"${symbol}_end:\\n\"\n"
    "        \".byte 0\\n\"\n"
    "        \".previous\\n\");\n")
  configure_file(${out}.in ${out} COPYONLY)
  set_source_files_properties(${out} PROPERTIES OBJECT_DEPENDS ${file})
  target_sources(${target} PRIVATE ${out})
endfunction()
