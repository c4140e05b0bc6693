# The window's built-in fonts (DejaVu, from fonts-dejavu-core). Included from src/ui, where
# velmora_ui is made.
find_file(VELMORA_FONT_SANS DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu REQUIRED)
find_file(VELMORA_FONT_SANS_BOLD DejaVuSans-Bold.ttf PATHS /usr/share/fonts/truetype/dejavu
          REQUIRED)
find_file(VELMORA_FONT_MONO DejaVuSansMono.ttf PATHS /usr/share/fonts/truetype/dejavu REQUIRED)
velmora_embed(velmora_ui velmora_font_sans ${VELMORA_FONT_SANS})
velmora_embed(velmora_ui velmora_font_sans_bold ${VELMORA_FONT_SANS_BOLD})
velmora_embed(velmora_ui velmora_font_mono ${VELMORA_FONT_MONO})
