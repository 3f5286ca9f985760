# The web build (emscripten): the same targets and variables the native build
# finds on the system, made from the libraries scripts/build-web-deps compiled
# into build/web-deps/prefix and from Debian's header-only packages.

set(HAUL_WEB_DEPS ${PROJECT_SOURCE_DIR}/build/web-deps CACHE PATH
  "SDL2, Bullet and Dear ImGui compiled for the web, and their sources")
set(web_prefix ${HAUL_WEB_DEPS}/prefix)
if(NOT EXISTS ${web_prefix}/lib/libSDL2.a)
  message(FATAL_ERROR "no web libraries in ${web_prefix}: run scripts/build web")
endif()

# -O2 for the program and its link (it comes after the build type's -O3):
# built for size, -Os and -Oz made the driving frame two to four times as
# costly, and -O3 is larger than -O2 for no frame time measured
# (docs/PERFORMANCE.md).
add_compile_options(-O2)
add_link_options(-O2)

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
  if(NOT EXISTS ${host_include}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${host_include}/${dir} SYMBOLIC)
  endif()
endforeach()
if(NOT EXISTS ${host_include}/GL/glcorearb.h)
  file(CREATE_LINK /usr/include/GL/glcorearb.h ${host_include}/GL/glcorearb.h SYMBOLIC)
endif()
set(GL_COREARB_INCLUDE_DIR ${host_include})

add_library(haul_host_headers INTERFACE)
target_include_directories(haul_host_headers SYSTEM INTERFACE ${host_include})
add_library(nlohmann_json::nlohmann_json ALIAS haul_host_headers)
add_library(glm::glm ALIAS haul_host_headers)
add_library(Threads::Threads INTERFACE IMPORTED)

add_library(SDL2::SDL2 STATIC IMPORTED)
set_target_properties(SDL2::SDL2 PROPERTIES
  IMPORTED_LOCATION ${web_prefix}/lib/libSDL2.a
  INTERFACE_INCLUDE_DIRECTORIES ${web_prefix}/include/SDL2)

set(BULLET_INCLUDE_DIRS ${web_prefix}/include/bullet)
set(BULLET_LIBRARIES ${web_prefix}/lib/libBulletDynamics.a
  ${web_prefix}/lib/libBulletCollision.a ${web_prefix}/lib/libLinearMath.a)

# The native build links Debian's compiled libstb; here the implementations
# are compiled once, from the same headers.
add_library(haul_web_stb STATIC ${PROJECT_SOURCE_DIR}/engine/platform/web/StbImplementations.c)
target_include_directories(haul_web_stb SYSTEM PUBLIC ${host_include}/stb)
add_library(stb::stb ALIAS haul_web_stb)

# Dear ImGui's core, and its OpenGL3 back end from the same source package,
# for GLES 3 / WebGL2.
file(GLOB imgui_source_dirs LIST_DIRECTORIES true ${HAUL_WEB_DEPS}/src/imgui/imgui-*)
list(GET imgui_source_dirs 0 imgui_source)
set(IMGUI_BACKENDS_DIR ${imgui_source}/backends)
add_library(ImGui::ImGui STATIC IMPORTED)
set_target_properties(ImGui::ImGui PROPERTIES
  IMPORTED_LOCATION ${web_prefix}/lib/libimgui.a
  INTERFACE_INCLUDE_DIRECTORIES "${web_prefix}/include/imgui;${web_prefix}/include/imgui/backends"
  INTERFACE_COMPILE_DEFINITIONS IMGUI_IMPL_OPENGL_ES3)

# The page ships the font atlas baked from these files, not the files: the
# atlas is a seventh of their download. The bake runs on the build machine,
# so its program is compiled there with the host's compiler and libstb (a
# WebAssembly program cannot run as a build step here).
set(DEJAVU_SANS_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
set(DEJAVU_SANS_BOLD_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
find_program(HAUL_HOST_CXX NAMES c++ g++ clang++ NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(HAUL_WEB_FONT_ATLAS ${CMAKE_BINARY_DIR}/generated/fonts.atlas)
set(HAUL_WEB_FONT_ATLAS_PACKAGED /fonts.atlas)
set(host_baker ${CMAKE_BINARY_DIR}/generated/host-bake-font-atlas)
set(bake_sources ${PROJECT_SOURCE_DIR}/engine/render/bake/BakeFontAtlas.cpp
  ${PROJECT_SOURCE_DIR}/engine/render/Font.cpp ${PROJECT_SOURCE_DIR}/engine/render/Mipmaps.cpp)
add_custom_command(OUTPUT ${HAUL_WEB_FONT_ATLAS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${HAUL_HOST_CXX} -std=c++20 -O2 -DGLM_FORCE_RADIANS -DGLM_ENABLE_EXPERIMENTAL
    "-DHAUL_FONT_PATH=\"${DEJAVU_SANS_FONT}\"" "-DHAUL_FONT_BOLD_PATH=\"${DEJAVU_SANS_BOLD_FONT}\""
    -I${PROJECT_SOURCE_DIR} -isystem /usr/include/stb ${bake_sources} -lstb -pthread
    -o ${host_baker}
  COMMAND ${host_baker} ${HAUL_WEB_FONT_ATLAS} ${DEJAVU_SANS_FONT} ${DEJAVU_SANS_BOLD_FONT}
  DEPENDS ${bake_sources} ${PROJECT_SOURCE_DIR}/engine/render/Font.h
    ${DEJAVU_SANS_FONT} ${DEJAVU_SANS_BOLD_FONT}
  COMMENT "Baking the font atlas on the build machine" VERBATIM)
add_custom_target(haul_web_font_atlas DEPENDS ${HAUL_WEB_FONT_ATLAS})

file(WRITE ${CMAKE_BINARY_DIR}/library-funcs.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")

# Turns the game's program into the site: the program, its data package
# (the assets and the font atlas, preloaded as one file) and our own page (no
# emscripten shell), in build/web/site.
function(haul_web_page target)
  set(page ${PROJECT_SOURCE_DIR}/game/web)
  set(platform ${PROJECT_SOURCE_DIR}/engine/platform/web)
  # The page's animation frames run the game instead of main's loop.
  set_property(TARGET ${target} PROPERTY SOURCES ${page}/Main.cpp)
  # SHELL: keeps each repeated --preload-file with its argument.
  set(preload "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets"
    "SHELL:--preload-file ${HAUL_WEB_FONT_ATLAS}@${HAUL_WEB_FONT_ATLAS_PACKAGED}")
  add_dependencies(${target} haul_web_font_atlas)
  target_link_options(${target} PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=64MB -sENVIRONMENT=web -sEXIT_RUNTIME=0
    "-sEXPORTED_RUNTIME_METHODS=['UTF8ToString','stringToUTF8','lengthBytesUTF8','FS']"
    "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free']"
    # SDL's audio back end calls these; emscripten 3.1.6 does not pull them in.
    # (From a file: the names' "$" would reach the shell.)
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/library-funcs.json
    -lidbfs.js --pre-js ${platform}/Storage.js
    ${preload})
  # A changed asset repackages the program's data.
  file(GLOB_RECURSE assets CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*)
  set(program ${CMAKE_BINARY_DIR}/program)
  set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${program}
    LINK_DEPENDS "${platform}/Storage.js;${assets};${HAUL_WEB_FONT_ATLAS}")
  # The site: the program, the page and the icons under content-digest names,
  # with the page, manifest and service worker that name them
  # (scripts/make-web-site). The icons are the game's own drawing, made by
  # the native program before this build (scripts/build web).
  set(icons ${CMAKE_BINARY_DIR}/icons)
  set(page_files index.html page.css page.js sw.js manifest.webmanifest)
  list(TRANSFORM page_files PREPEND ${page}/)
  set(stamp ${CMAKE_BINARY_DIR}/site-files.json)
  add_custom_command(OUTPUT ${stamp}
    COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/make-web-site
      ${program} ${page} ${icons} ${CMAKE_BINARY_DIR}/site
    DEPENDS ${target} ${page_files} ${icons}/icon-512.png
      ${PROJECT_SOURCE_DIR}/scripts/make-web-site
    COMMENT "Putting the site together")
  add_custom_target(${target}_site ALL DEPENDS ${stamp})
endfunction()
