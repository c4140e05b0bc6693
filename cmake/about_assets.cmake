# The About window's built-in texts, and GIO for opening its link in the browser. Included from
# src/ui, where velmora_ui is made.
velmora_embed(velmora_ui velmora_license_md ${PROJECT_SOURCE_DIR}/assets/LICENSE.md)
velmora_embed(velmora_ui velmora_third_party_notices
              ${PROJECT_SOURCE_DIR}/assets/THIRD_PARTY_NOTICES.txt)

pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
target_link_libraries(velmora_ui PUBLIC PkgConfig::GIO)
