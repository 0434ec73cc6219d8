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

# The sanitizer builds (scripts/build, scripts/fuzz) keep the plain link.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  set(VONTRA_SANITIZED ON)
endif()

# ICU for the libraries that use it. The headless interpreter starts once for
# every program piped to it, and binding the symbols of the shared libstdc++
# and ICU costs it more than the rest of its start (about 2 M instructions,
# 2 ms): a program given vontra_static_runtime links both from their static
# archives instead. The window links ICU's archives too (vontra_static_icu):
# only the parts it uses are then mapped, some 1.2 MB less resident. The
# libraries name ICU through vontra_link_icu, whose choice is made for the
# program that links them.
find_library(VONTRA_ICU_UC_ARCHIVE libicuuc.a)
find_library(VONTRA_ICU_I18N_ARCHIVE libicui18n.a)
find_library(VONTRA_ICU_DATA_ARCHIVE libicudata.a)
if(VONTRA_ICU_UC_ARCHIVE AND VONTRA_ICU_I18N_ARCHIVE AND VONTRA_ICU_DATA_ARCHIVE AND NOT VONTRA_SANITIZED)
  set(VONTRA_STATIC_RUNTIME_POSSIBLE ON)
  add_library(vontra_icu_archives INTERFACE)
  target_link_libraries(vontra_icu_archives INTERFACE
    ${VONTRA_ICU_I18N_ARCHIVE} ${VONTRA_ICU_UC_ARCHIVE} ${VONTRA_ICU_DATA_ARCHIVE}
    ${CMAKE_DL_LIBS} Threads::Threads m)
endif()

# vontra_link_icu(<target> <components...>): ICU's components (uc, i18n)
# linked privately to a library: the shared libraries, or the archives for
# a program with the property VONTRA_STATIC_ICU.
function(vontra_link_icu target)
  find_package(ICU REQUIRED COMPONENTS ${ARGN})
  foreach(component ${ARGN})
    if(VONTRA_STATIC_RUNTIME_POSSIBLE)
      target_link_libraries(${target} PRIVATE
        "$<IF:$<BOOL:$<TARGET_PROPERTY:VONTRA_STATIC_ICU>>,vontra_icu_archives,ICU::${component}>")
    else()
      target_link_libraries(${target} PRIVATE ICU::${component})
    endif()
  endforeach()
endfunction()

# vontra_static_icu(<program>): ICU linked statically into a program (not in
# the sanitizer builds).
function(vontra_static_icu target)
  if(VONTRA_STATIC_RUNTIME_POSSIBLE)
    set_target_properties(${target} PROPERTIES VONTRA_STATIC_ICU ON)
  endif()
endfunction()

# vontra_static_runtime(<program>): libstdc++, libgcc and ICU linked
# statically into a program (not in the sanitizer builds).
function(vontra_static_runtime target)
  vontra_static_icu(${target})
  if(VONTRA_STATIC_RUNTIME_POSSIBLE)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
