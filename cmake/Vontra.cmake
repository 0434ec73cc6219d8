# Helpers shared by the project's CMake files.

# vontra_program(<target> <sources...>): an executable placed in the program folder.
function(vontra_program target)
  add_executable(${target} ${ARGN})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VONTRA_PROGRAM_DIR})
endfunction()

# vontra_sources(<var> <dir>): every .cpp of a folder (not recursive).
function(vontra_sources var dir)
  file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# vontra_frontend_sources(<dir>): every .cpp of a folder joins the front-end
# library (MyFrame's methods, dialogs). Call it from that folder's CMakeLists.
function(vontra_frontend_sources dir)
  file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
  target_sources(frontend PRIVATE ${found})
endfunction()
