# The DejaVu Sans TrueType files (fonts-dejavu-core), looked up below each
# install prefix's share/fonts.
#   DEJAVU_SANS_FONT, DEJAVU_SANS_BOLD_FONT  full paths of the two files
set(_dejavu_suffixes share/fonts/truetype/dejavu share/fonts/dejavu share/fonts/TTF
  share/fonts/truetype)
find_file(DEJAVU_SANS_FONT DejaVuSans.ttf
  PATHS ${CMAKE_SYSTEM_PREFIX_PATH} PATH_SUFFIXES ${_dejavu_suffixes})
find_file(DEJAVU_SANS_BOLD_FONT DejaVuSans-Bold.ttf
  PATHS ${CMAKE_SYSTEM_PREFIX_PATH} PATH_SUFFIXES ${_dejavu_suffixes})

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(DejaVuFonts REQUIRED_VARS DEJAVU_SANS_FONT DEJAVU_SANS_BOLD_FONT)
mark_as_advanced(DEJAVU_SANS_FONT DEJAVU_SANS_BOLD_FONT)
