# Two Debian packages: tidemark (the game and its tools) and tidemark-rooms
# (the room server alone, so a server machine needs no SDL2 and no fonts).
# Each install rule names its package as a component; the shared-library
# dependencies of each are computed by dpkg-shlibdeps.
set(TIDEMARK_MAINTAINER "Tidemark developers <tidemark@example.org>"
  CACHE STRING "Maintainer field of the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game rooms)
set(CPACK_PACKAGE_NAME tidemark)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TIDEMARK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME tidemark)
# Debian keeps games-section programs in /usr/games; ours stay in bin/ like every
# other install, so the package is filed under misc.
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION misc)
set(CPACK_COMPONENT_GAME_DESCRIPTION "chess game with a computer opponent, online play and a UCI engine
Tidemark is a chess game with five computer levels, two players on one
device, online play through the tidemark-rooms service and an 18-step class
ladder, with 30 seconds for every move.
.
The package holds the game (tidemark), its chess core behind the UCI
protocol for chess GUIs (tidemark-uci), a tool that exports saved game
records as PGN (tidemark-records) and the core as a phone's host loads it
(libtidemark.so).")
# The fonts of the text fallback chain are opened by name at run time, so no
# tool can find them in the binaries.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS
  "fonts-dejavu-core, fonts-liberation2, fonts-wqy-microhei, fonts-ipafont-gothic, fonts-tlwg-loma-ttf, fonts-lohit-deva")
set(CPACK_DEBIAN_GAME_PACKAGE_SUGGESTS tidemark-rooms)

set(CPACK_DEBIAN_ROOMS_PACKAGE_NAME tidemark-rooms)
set(CPACK_DEBIAN_ROOMS_PACKAGE_SECTION net)
set(CPACK_COMPONENT_ROOMS_DESCRIPTION "room service for Tidemark's online play
tidemark-rooms serves the lobbies, rooms, matchmaking and room events that
Tidemark games meet and play through, over TCP, optionally with TLS. One
process holds everything in memory, or several front ends share lobbies and
rooms through Redis.
.
The package runs it as a hardened systemd service configured in
/etc/tidemark/rooms.conf, with Prometheus metrics and a health check.")
set(rooms_control ${PROJECT_BINARY_DIR}/packaging/rooms-control)
file(MAKE_DIRECTORY ${rooms_control})
file(WRITE ${rooms_control}/conffiles "/etc/tidemark/rooms.conf\n")
configure_file(${PROJECT_SOURCE_DIR}/packaging/tidemark-rooms/postinst ${rooms_control}/postinst COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/tidemark-rooms/prerm ${rooms_control}/prerm COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/tidemark-rooms/postrm ${rooms_control}/postrm COPYONLY)
set(CPACK_DEBIAN_ROOMS_PACKAGE_CONTROL_EXTRA
  ${rooms_control}/conffiles ${rooms_control}/postinst ${rooms_control}/prerm ${rooms_control}/postrm)

# What Debian asks of every package besides its files.
foreach(component game rooms)
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${package})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${doc_dir} COMPONENT ${component})
  set(changelog ${PROJECT_BINARY_DIR}/packaging/${package}/changelog)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/${package}.changelog.in ${changelog} @ONLY)
  add_custom_command(OUTPUT ${changelog}.gz
    COMMAND ${TIDEMARK_GZIP} -9nkf ${changelog}
    DEPENDS ${changelog})
  add_custom_target(${package}-changelog ALL DEPENDS ${changelog}.gz)
  install(FILES ${changelog}.gz DESTINATION ${doc_dir} COMPONENT ${component})
endforeach()

include(CPack)
