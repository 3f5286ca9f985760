# Dear ImGui as Debian packages it (libimgui-dev): the library and headers,
# and the backend sources it ships as documentation examples.
#   ImGui::ImGui        the library, headers on the include path
#   IMGUI_BACKENDS_DIR  the folder holding imgui_impl_opengl3.cpp
# Debian builds the library against libstb (its font atlas calls stb_truetype
# and stb_rect_pack there), so ImGui::ImGui links stb::stb.
include(CMakeFindDependencyMacro)
find_dependency(stb)
find_path(IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui)
find_library(IMGUI_LIBRARY NAMES imgui)

# The backends sit under <prefix>/share/doc/libimgui-dev/examples/backends,
# <prefix> being the one the headers were found in.
if(IMGUI_INCLUDE_DIR)
  get_filename_component(_imgui_prefix ${IMGUI_INCLUDE_DIR}/../.. ABSOLUTE)
endif()
find_path(IMGUI_BACKENDS_DIR imgui_impl_opengl3.cpp
  HINTS ${_imgui_prefix}/share/doc/libimgui-dev/examples/backends
  PATH_SUFFIXES share/doc/libimgui-dev/examples/backends)
find_path(IMGUI_BACKENDS_INCLUDE_DIR imgui_impl_opengl3.h
  HINTS ${IMGUI_INCLUDE_DIR}/backends)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(ImGui
  REQUIRED_VARS IMGUI_LIBRARY IMGUI_INCLUDE_DIR IMGUI_BACKENDS_DIR IMGUI_BACKENDS_INCLUDE_DIR)

if(ImGui_FOUND AND NOT TARGET ImGui::ImGui)
  add_library(ImGui::ImGui UNKNOWN IMPORTED)
  set_target_properties(ImGui::ImGui PROPERTIES
    IMPORTED_LOCATION ${IMGUI_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES "${IMGUI_INCLUDE_DIR};${IMGUI_BACKENDS_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES stb::stb)
endif()
mark_as_advanced(IMGUI_INCLUDE_DIR IMGUI_LIBRARY IMGUI_BACKENDS_DIR IMGUI_BACKENDS_INCLUDE_DIR)
