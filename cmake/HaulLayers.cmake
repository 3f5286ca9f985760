# One library target per folder, and a build that keeps the layering.
#
# Engine headers are included as "engine/<folder>/X.h", game headers as
# "<folder>/X.h". No target gets the project root on its include path: each
# folder is exposed through its own small tree of links in the build directory
# (layers/<folder>/...), and a target sees only its own tree and those of the
# targets it links. Including a header of a folder a target does not stand on
# is therefore a compile error ("No such file or directory"), and the layers
# test (cmake/CheckLayers.cmake) holds every include against the direct
# dependencies declared here.

set(HAUL_LAYER_ROOT ${CMAKE_BINARY_DIR}/layers)

# Makes layers/<tree>/<path> a link to the source folder <path>; returns the
# include directory (layers/<tree>) in `out`.
function(_haul_expose_folder path out)
  string(REPLACE "/" "_" tree ${path})
  set(link ${HAUL_LAYER_ROOT}/${tree}/${path})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  set(target ${PROJECT_SOURCE_DIR}/${path})
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
  endif()
  if(NOT current STREQUAL target)
    file(REMOVE ${link})
    file(CREATE_LINK ${target} ${link} SYMBOLIC)
  endif()
  set(${out} ${HAUL_LAYER_ROOT}/${tree} PARENT_SCOPE)
endfunction()

# A static library of every .cpp under <dir> but those matching EXCLUDE (an
# interface library when the folder has headers only), seeing <dir> and what
# it links.
function(_haul_folder_library target dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXCLUDE")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
  foreach(name ${arg_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "/${dir}/${name}$")
  endforeach()
  _haul_expose_folder(${dir} include_dir)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_compile_options(${target} PRIVATE ${HAUL_WARNINGS})
    target_include_directories(${target} PUBLIC ${include_dir})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${include_dir})
  endif()
endfunction()

# haul_engine_library(<folder> [INTERNAL] [DEPS <engine folders>...]
#                     [PUBLIC <libraries>...] [PRIVATE <libraries>...]
#                     [EXCLUDE <regex>...])
# Target haul_<folder> from engine/<folder>; DEPS are the engine folders it
# stands on (their headers may appear in its headers, so they link PUBLIC);
# PUBLIC and PRIVATE name outside libraries. Outside libraries whose headers
# only the folder's .cpp files include go PRIVATE, so nothing above sees them.
# INTERNAL: only other engine folders may include it, never the game.
# EXCLUDE: sources left out, as paths inside the folder (regular expressions:
# "web/.*" for a backend another toolchain builds).
function(haul_engine_library folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "INTERNAL" "" "DEPS;PUBLIC;PRIVATE;EXCLUDE")
  set(target haul_${folder})
  _haul_folder_library(${target} engine/${folder} EXCLUDE ${arg_EXCLUDE})
  list(TRANSFORM arg_DEPS PREPEND haul_ OUTPUT_VARIABLE dep_targets)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${target} INTERFACE ${dep_targets} ${arg_PUBLIC} ${arg_PRIVATE})
  else()
    target_link_libraries(${target} PUBLIC ${dep_targets} ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
  endif()
  set_property(GLOBAL APPEND PROPERTY HAUL_ENGINE_FOLDERS ${folder})
  if(NOT arg_INTERNAL)
    set_property(GLOBAL APPEND PROPERTY HAUL_ENGINE_PUBLIC_FOLDERS engine/${folder})
  endif()
  _haul_register_folder(${target} engine/${folder})
endfunction()

# The whole engine, for the game folders, tests and benchmarks.
function(haul_engine_aggregate)
  get_property(folders GLOBAL PROPERTY HAUL_ENGINE_FOLDERS)
  add_library(haul_engine INTERFACE)
  foreach(folder ${folders})
    target_link_libraries(haul_engine INTERFACE haul_${folder})
  endforeach()
endfunction()

# haul_game_library(haul_<folder> [DEPS <game targets>...] [EXCLUDE <regex>...])
# A game folder: links the whole engine and the game folders named in DEPS
# (e.g. haul_motion), nothing else; it may include every engine folder but the
# INTERNAL ones. EXCLUDE: sources left out of the library (a program's main).
function(haul_game_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPS;EXCLUDE")
  file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  _haul_folder_library(${target} ${dir} EXCLUDE ${arg_EXCLUDE})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${target} INTERFACE ${arg_DEPS} haul_engine)
  else()
    target_link_libraries(${target} PUBLIC ${arg_DEPS} haul_engine)
  endif()
  _haul_register_folder(${target} ${dir})
endfunction()

function(_haul_register_folder target dir)
  set_property(GLOBAL APPEND PROPERTY HAUL_FOLDER_TARGETS ${target})
  set_property(GLOBAL PROPERTY HAUL_FOLDER_OF_${target} ${dir})
endfunction()

# Writes, for the layers test, each folder and the folders it may include:
# its own and those of the folder targets it links directly (haul_engine
# standing for every engine folder but the INTERNAL ones). Read from the
# targets themselves after every folder is configured, so a link added with
# a plain target_link_libraries counts as much as one named in DEPS.
function(haul_write_layer_table path)
  get_property(targets GLOBAL PROPERTY HAUL_FOLDER_TARGETS)
  get_property(engine_public GLOBAL PROPERTY HAUL_ENGINE_PUBLIC_FOLDERS)
  set(text "")
  set(libraries "")
  foreach(target ${targets})
    get_property(dir GLOBAL PROPERTY HAUL_FOLDER_OF_${target})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${target} LINK_LIBRARIES)
    endif()
    set(allowed ${dir})
    foreach(link ${links})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      get_property(link_dir GLOBAL PROPERTY HAUL_FOLDER_OF_${link})
      if(link_dir)
        list(APPEND allowed ${link_dir})
      elseif(link STREQUAL "haul_engine")
        list(APPEND allowed ${engine_public})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES allowed)
    list(JOIN allowed "," allowed)
    string(APPEND text "${dir}=${allowed}\n")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      string(APPEND libraries "${dir}=$<TARGET_FILE:${target}>\n")
    endif()
  endforeach()
  file(WRITE ${path} "${text}")
  # The static library of each folder, for the link half of the test.
  get_filename_component(table_dir ${path} DIRECTORY)
  file(GENERATE OUTPUT ${table_dir}/layer-libraries.txt CONTENT "${libraries}")
endfunction()
