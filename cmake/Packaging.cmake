# Installing and packaging. `cmake --install BUILD --prefix P` puts the server in P/bin, its
# systemd unit in P/lib/systemd/system and its guide in P/share/doc/nimbrel-server; the game (when
# built) in P/lib/nimbrel with its shipped files beside it, started as P/bin/nimbrel. `cpack -G DEB`
# (make deb) makes one Debian package of each: nimbrel-server and nimbrel.

include(GNUInstallDirs)

install(TARGETS nimbrel-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/server/nimbrel-server.service
        DESTINATION lib/systemd/system COMPONENT server)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/nimbrel-server COMPONENT server)

if(NIMBREL_GAME)
  # The game looks for its shipped files in assets/ beside the program it runs as, so it lives in
  # lib/nimbrel and bin/nimbrel is a link to it.
  install(TARGETS nimbrel RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR}/nimbrel COMPONENT game)
  install(DIRECTORY ${NIMBREL_ASSET_DIR}/ DESTINATION ${CMAKE_INSTALL_LIBDIR}/nimbrel/assets COMPONENT game
          PATTERN ".stamp*" EXCLUDE)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
  file(CREATE_LINK ../${CMAKE_INSTALL_LIBDIR}/nimbrel/nimbrel ${CMAKE_BINARY_DIR}/packaging/nimbrel SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/nimbrel DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
endif()

set(CPACK_PACKAGE_NAME nimbrel)
set(CPACK_PACKAGE_VENDOR "The Nimbrel team")
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_CONTACT "The Nimbrel team <nimbrel@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
find_program(NIMBREL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NIMBREL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME nimbrel-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS adduser)
set(CPACK_COMPONENT_SERVER_DESCRIPTION
    "Research server of the Nimbrel game\n It keeps a study's accounts, sessions, gameplay records, scores and surveys\n in SQLite or PostgreSQL and exports them for analysis.")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/server/postinst ${PROJECT_SOURCE_DIR}/packaging/server/prerm)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME nimbrel)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_COMPONENT_GAME_DESCRIPTION
    "A raven's flight as a research game\n Fly, glide, land, eat and mate over an endless landscape; every gameplay event\n goes to a research server as a structured record.")

set(CPACK_STRIP_FILES ON)
include(CPack)
