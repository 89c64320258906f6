# tidemark_add_areas(SEARCH <glob>... AREAS <folder>...)
# Adds the folders in the order given, which is the link order. A listed
# folder without a CMakeLists.txt, or a folder matching a SEARCH glob that
# has one but is not listed, stops the configuration: a misspelt or
# forgotten area must not be skipped quietly.
function(tidemark_add_areas)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "" "SEARCH;AREAS")
  foreach(area IN LISTS ARG_AREAS)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/CMakeLists.txt)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${area} is listed but has no CMakeLists.txt")
    endif()
    add_subdirectory(${area})
  endforeach()
  foreach(pattern IN LISTS ARG_SEARCH)
    file(GLOB found RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${pattern}/CMakeLists.txt)
    foreach(file IN LISTS found)
      get_filename_component(folder ${file} DIRECTORY)
      if(NOT folder IN_LIST ARG_AREAS)
        message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${folder} has a CMakeLists.txt but is not listed")
      endif()
    endforeach()
  endforeach()
endfunction()
