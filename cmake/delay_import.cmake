# Delay-import libraries for system DLLs. Linked instead of the ordinary
# import libraries, they leave each DLL unloaded until its first call, which
# comes after the entry point has restricted the DLL search to the system
# folder: a DLL of the same name planted beside the setup program is never
# picked up. Every system DLL but kernel32 and the C runtime goes this way, not
# just those missing from the loader's known-DLL list: a DLL loaded at start
# brings its own imports in through the program's search path, and which
# those are differs between systems (Wine's user32 imports version.dll).
find_program(VIDLARK_DLLTOOL x86_64-w64-mingw32-dlltool REQUIRED)

# Sets `out` to the delay-import libraries of the DLLs named (without ".dll"),
# each made by a build step from mingw-w64's import library, and adds the
# target `target` that makes them all; link `out` and depend on `target`.
function(vidlark_delay_import_libraries out target)
  set(folder ${CMAKE_BINARY_DIR}/delay-import)
  set(tool ${PROJECT_SOURCE_DIR}/tools/make_delay_import_lib.py)
  set(libraries)
  foreach(name IN LISTS ARGN)
    set(import_library ${CMAKE_FIND_ROOT_PATH}/lib/lib${name}.a)
    set(library ${folder}/lib${name}_delay.a)
    add_custom_command(
      OUTPUT ${library}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${Python3_EXECUTABLE} ${tool} ${CMAKE_NM} ${VIDLARK_DLLTOOL} ${import_library} ${name}.dll ${library}
      DEPENDS ${tool} ${import_library}
      COMMENT "Making the delay-import library of ${name}.dll"
      VERBATIM)
    list(APPEND libraries ${library})
  endforeach()
  add_custom_target(${target} DEPENDS ${libraries})
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()
