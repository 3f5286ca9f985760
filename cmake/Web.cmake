# The web build (emscripten): the same targets the native build finds on the
# system, made from the libraries scripts/build-web-deps compiled into
# build/web-deps/prefix and from Debian's header-only packages.

set(HAUL_WEB_DEPS ${PROJECT_SOURCE_DIR}/build/web-deps/prefix CACHE PATH
  "SDL2, Bullet and Dear ImGui compiled for the web")
if(NOT EXISTS ${HAUL_WEB_DEPS}/lib/libSDL2.a)
  message(FATAL_ERROR "no web libraries in ${HAUL_WEB_DEPS}: run scripts/build web")
endif()

# Exceptions carry data errors and component failures, as natively.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# The toolchain's libc++ has coroutines only under std::experimental;
# cmake/web-include/coroutine gives them their standard names.
include_directories(SYSTEM ${PROJECT_SOURCE_DIR}/cmake/web-include)
add_compile_options(-Wno-deprecated-experimental-coroutine)

# Header-only packages come from the host's /usr/include, but that folder as a
# whole would bring glibc's headers in; expose only the packages themselves.
set(host_include ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${host_include}/GL)
foreach(dir nlohmann glm stb)
  file(CREATE_LINK /usr/include/${dir} ${host_include}/${dir} SYMBOLIC)
endforeach()
file(CREATE_LINK /usr/include/GL/glcorearb.h ${host_include}/GL/glcorearb.h SYMBOLIC)

add_library(haul_host_headers INTERFACE)
target_include_directories(haul_host_headers SYSTEM INTERFACE ${host_include})

add_library(SDL2::SDL2 STATIC IMPORTED)
set_target_properties(SDL2::SDL2 PROPERTIES
  IMPORTED_LOCATION ${HAUL_WEB_DEPS}/lib/libSDL2.a
  INTERFACE_INCLUDE_DIRECTORIES ${HAUL_WEB_DEPS}/include/SDL2)

add_library(nlohmann_json::nlohmann_json ALIAS haul_host_headers)
add_library(glm::glm ALIAS haul_host_headers)
add_library(Threads::Threads INTERFACE IMPORTED)

set(BULLET_INCLUDE_DIRS ${HAUL_WEB_DEPS}/include/bullet)
set(BULLET_LIBRARIES ${HAUL_WEB_DEPS}/lib/libBulletDynamics.a
  ${HAUL_WEB_DEPS}/lib/libBulletCollision.a ${HAUL_WEB_DEPS}/lib/libLinearMath.a)

# The native build links Debian's compiled libstb; here the implementations
# are compiled once, from the same headers.
add_library(stb STATIC ${PROJECT_SOURCE_DIR}/engine/platform/web/StbImplementations.c)
target_include_directories(stb SYSTEM PUBLIC ${host_include}/stb)

# Dear ImGui with its SDL2 and OpenGL3 (GLES 3 / WebGL2) back ends.
add_library(haul_imgui_backends STATIC IMPORTED)
set_target_properties(haul_imgui_backends PROPERTIES
  IMPORTED_LOCATION ${HAUL_WEB_DEPS}/lib/libimgui.a
  INTERFACE_INCLUDE_DIRECTORIES
    "${HAUL_WEB_DEPS}/include/imgui;${HAUL_WEB_DEPS}/include/imgui/backends"
  INTERFACE_COMPILE_DEFINITIONS IMGUI_IMPL_OPENGL_ES3
  INTERFACE_LINK_LIBRARIES SDL2::SDL2)

# Files the page preloads as one package: the assets and the two fonts, at
# the paths the program reads them from.
set(HAUL_WEB_FONTS /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)

# Turns the game's program into the web page in the build folder.
function(haul_web_page target)
  set(page ${PROJECT_SOURCE_DIR}/game/web)
  # The page's animation frames run the game instead of main's loop.
  set_property(TARGET ${target} PROPERTY SOURCES ${page}/Main.cpp)
  # No command line in a page (and this libc++ cannot parse floats with
  # std::from_chars).
  get_target_property(game_sources haul_game SOURCES)
  list(FILTER game_sources EXCLUDE REGEX "/CommandLine\\.cpp$")
  set_property(TARGET haul_game PROPERTY SOURCES ${game_sources})
  set(platform ${PROJECT_SOURCE_DIR}/engine/platform/web)
  # SHELL: keeps each repeated --preload-file with its argument.
  set(preload "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets")
  foreach(font ${HAUL_WEB_FONTS})
    list(APPEND preload "SHELL:--preload-file ${font}@${font}")
  endforeach()
  target_link_options(${target} PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=64MB
    -sENVIRONMENT=web -sMODULARIZE=0 -sEXIT_RUNTIME=0
    "-sEXPORTED_RUNTIME_METHODS=['UTF8ToString','FS']"
    -lidbfs.js --pre-js ${platform}/Storage.js
    ${preload})
  # A changed asset repackages the program's data.
  file(GLOB_RECURSE assets CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*)
  set_target_properties(${target} PROPERTIES SUFFIX ".js"
    LINK_DEPENDS "${platform}/Storage.js;${assets}")
  # The site is one folder: the program, its data package and our own page
  # (no emscripten shell).
  set(site ${CMAKE_BINARY_DIR}/site)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${site})
  set(copied)
  foreach(file index.html page.css page.js)
    add_custom_command(OUTPUT ${site}/${file}
      COMMAND ${CMAKE_COMMAND} -E copy ${page}/${file} ${site}/${file}
      DEPENDS ${page}/${file})
    list(APPEND copied ${site}/${file})
  endforeach()
  add_custom_target(${target}_page ALL DEPENDS ${copied})
endfunction()
