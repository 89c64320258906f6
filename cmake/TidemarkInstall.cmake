# tidemark_install_program(<target> SUMMARY <one line>)
# Installs a program into bin/ with its man page, which help2man makes at
# build time from the program's own --help and --version (so the page says
# what the flag definitions say) and packaging/man/<target>.h2m. Each
# program's CMakeLists calls it for itself.
include(GNUInstallDirs)
find_program(TIDEMARK_HELP2MAN help2man REQUIRED)
find_program(TIDEMARK_GZIP gzip REQUIRED)

function(tidemark_install_program target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "SUMMARY" "")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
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
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
