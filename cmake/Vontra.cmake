# Helpers shared by the project's CMake files.

# vontra_program(<target> <sources...>): an executable placed in the program folder.
function(vontra_program target)
  add_executable(${target} ${ARGN})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VONTRA_PROGRAM_DIR})
  if(VONTRA_ENGINE_LTO)
    target_link_options(${target} PRIVATE -flto=auto)
  endif()
endfunction()

# vontra_sources(<var> <dir>): every .cpp of a folder (not recursive).
function(vontra_sources var dir)
  file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# vontra_folder_library(<name> [<sources...>]): the static library of one
# source folder, from every .cpp of the calling folder (or the sources
# given); the folder's CMakeLists links it to the libraries of the folders
# below it that it includes. No folder adds sources to another's library.
function(vontra_folder_library name)
  if(ARGN)
    set(sources ${ARGN})
  else()
    vontra_sources(sources ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()
