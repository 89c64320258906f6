# The Debian package: everything the install rules put under the prefix, with
# its shared-library dependencies computed by dpkg-shlibdeps.
set(TIDEMARK_MAINTAINER "Tidemark developers <tidemark@example.org>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tidemark)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chess game with a computer opponent, online play and a UCI engine")
set(CPACK_PACKAGE_DESCRIPTION "Tidemark is a chess game with five computer levels, two players on one
device, online play through the tidemark-rooms service and an 18-step class
ladder, with 30 seconds for every move.

The package holds the game (tidemark), its chess core behind the UCI
protocol for chess GUIs (tidemark-uci), the room service for online play
(tidemark-rooms), a tool that exports saved game records as PGN
(tidemark-records) and the core as a phone's host loads it (libtidemark.so).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TIDEMARK_MAINTAINER}")
# Debian keeps games-section programs in /usr/games; ours stay in bin/ like every
# other install, so the package is filed under misc.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The fonts of the text fallback chain are opened by name at run time, so no
# tool can find them in the binaries.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "fonts-dejavu-core, fonts-liberation2, fonts-wqy-microhei, fonts-ipafont-gothic, fonts-tlwg-loma-ttf, fonts-lohit-deva")

# What Debian asks of every package besides its files.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${doc_dir})
set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${changelog} @ONLY)
add_custom_command(OUTPUT ${changelog}.gz
  COMMAND ${TIDEMARK_GZIP} -9nkf ${changelog}
  DEPENDS ${changelog})
add_custom_target(tidemark-changelog ALL DEPENDS ${changelog}.gz)
install(FILES ${changelog}.gz DESTINATION ${doc_dir})

include(CPack)
