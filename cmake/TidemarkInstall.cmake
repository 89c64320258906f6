# tidemark_install_program(<target> SUMMARY <one line> [COMPONENT <name>])
# Installs a program into bin/ (in the game's package unless COMPONENT names
# another, cmake/TidemarkPackage.cmake) with its man page, which help2man makes at
# build time from the program's own --help and --version (so the page says
# what the flag definitions say) and packaging/man/<target>.h2m. Each
# program's CMakeLists calls it for itself.
include(GNUInstallDirs)
# Whatever does not name its package goes into the game's.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME game)
find_program(TIDEMARK_HELP2MAN help2man REQUIRED)
find_program(TIDEMARK_GZIP gzip REQUIRED)

function(tidemark_install_program target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "SUMMARY;COMPONENT" "")
  if(NOT ARG_COMPONENT)
    set(ARG_COMPONENT ${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME})
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${ARG_COMPONENT})
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${target}.1)
  # What --help cannot say (keys, files, exit status, examples) comes from
  # the page's own source.
  set(sections ${PROJECT_SOURCE_DIR}/packaging/man/${target}.h2m)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${TIDEMARK_HELP2MAN} --no-info --name=${ARG_SUMMARY} --include=${sections} --output=${page}
            $<TARGET_FILE:${target}>
    COMMAND ${TIDEMARK_GZIP} -9nf ${page}
    DEPENDS ${target} ${sections}
    COMMENT "Writing the man page of ${target}"
    VERBATIM)
  add_custom_target(${target}-man-page ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${ARG_COMPONENT})
endfunction()
