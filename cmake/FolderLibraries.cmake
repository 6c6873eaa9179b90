# One plain library and one window library for a folder: Class*/Unit* sources make the plain
# one (no Qt), Form*/Frame* sources the window one. A library is made only once its folder has
# sources, so that a folder can grow one side at a time.
#
#   fenlow_folder_libraries(<name> PLAIN_LINKS <libs...> UI_LINKS <libs...>)
function(fenlow_folder_libraries name)
  cmake_parse_arguments(ARG "" "" "PLAIN_LINKS;UI_LINKS" ${ARGN})
  file(GLOB plain CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/Class*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Unit*.cpp)
  file(GLOB ui CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/Form*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Frame*.cpp)
  # A folder below may have no library of that side yet.
  foreach(side PLAIN_LINKS UI_LINKS)
    set(kept "")
    foreach(lib ${ARG_${side}})
      if(TARGET ${lib} OR NOT lib MATCHES "^fenlow_")
        list(APPEND kept ${lib})
      endif()
    endforeach()
    set(ARG_${side} ${kept})
  endforeach()
  if(plain)
    add_library(fenlow_${name} STATIC ${plain})
    target_link_libraries(fenlow_${name} PUBLIC ${ARG_PLAIN_LINKS})
  endif()
  if(ui)
    add_library(fenlow_${name}_ui STATIC ${ui})
    if(plain)
      target_link_libraries(fenlow_${name}_ui PUBLIC fenlow_${name})
    endif()
    target_link_libraries(fenlow_${name}_ui PUBLIC ${ARG_UI_LINKS})
  endif()
endfunction()
