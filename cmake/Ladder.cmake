# Keeps the ladder of libraries: a library may link and include only libraries below it.
#
# Linking is checked here, when the build is configured. Includes are checked by
# scripts/check-ladder.py on every build (target ladder_check), from the list of each library's
# sources that this writes.

function(fenlow_check_ladder ladder)
  set(index 0)
  set(listing "")
  foreach(lib ${ladder})
    if(NOT TARGET ${lib})
      # A folder without sources of that kind yet.
      math(EXPR index "${index} + 1")
      continue()
    endif()
    get_target_property(deps ${lib} LINK_LIBRARIES)
    if(deps)
      foreach(dep ${deps})
        list(FIND ladder ${dep} depIndex)
        if(depIndex GREATER_EQUAL ${index})
          message(FATAL_ERROR "${lib} links ${dep}, which is not below it in the ladder: ${ladder}")
        endif()
      endforeach()
    endif()
    get_target_property(sources ${lib} SOURCES)
    foreach(source ${sources})
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
      string(APPEND listing "${index} ${lib} ${path}\n")
    endforeach()
    math(EXPR index "${index} + 1")
  endforeach()
  set(listFile ${CMAKE_BINARY_DIR}/ladder-sources.txt)
  file(WRITE ${listFile} "${listing}")
  add_custom_target(ladder_check ALL
    COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/check-ladder.py ${CMAKE_SOURCE_DIR} ${listFile}
    COMMENT "Checking that no library includes a library above it"
    VERBATIM)
endfunction()
