find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # ccache caches sources compiled with a precompiled header only when told these differences are safe.
  set(launcher "${CMAKE_COMMAND}" -E env "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime" "${CCACHE_PROGRAM}")
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

# Thin archives name the object files instead of copying them: the static libraries of a
# sanitizer build would otherwise take another gigabyte of disk.
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()

add_compile_options(-Wall -Wextra)
# In a batch every source is an included file, and gcc then warns about file-local types inside
# class members (coroutine frames) as if they were in a header.
if(VELMORA_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-subobject-linkage)
endif()
# Every module uses threads; compiling all of them alike keeps the shared precompiled headers
# usable everywhere (clang refuses one built with a different -pthread setting).
add_compile_options(-pthread)
if(VELMORA_WERROR)
  add_compile_options(-Werror)
endif()

if(VELMORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # Line tables are all the reports need and compile about a sixth faster than full debug
  # information; -O1 was measured too and costs half as much again to compile.
  add_compile_options("$<$<CONFIG:Debug>:-g1>")
  add_link_options(-fsanitize=address,undefined)
  # clang 14 cannot assemble its check of called function types around coroutine frames (gcc,
  # the other compiler here, has no such check).
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options(-fno-sanitize=function)
  endif()
endif()

# The sanitizer-built programs are large; lld links them in a fraction of the default linker's time.
find_program(VELMORA_LLD ld.lld)
if(VELMORA_LLD AND (VELMORA_SANITIZE OR VELMORA_FUZZ))
  add_link_options(-fuse-ld=lld)
endif()

if(VELMORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT VELMORA_SANITIZE)
    message(FATAL_ERROR "VELMORA_FUZZ needs clang (CXX=clang++) and VELMORA_SANITIZE")
  endif()
  # One sanitizer build serves the tests and the fuzz targets alike: fuzz/ gives libFuzzer's
  # coverage to the libraries the fuzz targets link, and only those targets link libFuzzer itself
  # (the sanitizer runtime answers the coverage hooks in the other programs).
endif()

# Adds every direct subfolder of DIR that has its own CMakeLists.txt, in name order.
function(velmora_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()
