# The Debian packages (cpack -G DEB in the build folder): `kolvant`, the game, and
# `kolvant-server` when the server is part of the build. Linked libraries become dependencies
# through dpkg-shlibdeps; what the game loads at run time without linking is declared by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kolvant)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kolvant developers")
set(CPACK_PACKAGE_CONTACT "The Kolvant developers <packages@kolvant.local>")
set(CPACK_PACKAGE_HOMEPAGE_URL ${KOLVANT_HOMEPAGE})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME kolvant)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
# Each package's description starts with its own one-line summary.
set(CPACK_DEBIAN_GAME_DESCRIPTION "Portrait arcade game: throw a brick up through the gaps
Tap the left or right half of the screen to throw a small square brick up and
sideways through the gaps of an endless column of platform rows. A Color mode
adds orbs, colour walls and rising lava.")
# Loaded at run time, not linked: the fonts; libEGL and libGL, which SDL opens for the context;
# the Mesa drivers they load (the headless screenshot needs the EGL one).
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS
  "fonts-dejavu-core, libegl1, libgl1, libegl-mesa0, libgl1-mesa-dri")

if(TARGET kolvant-server)
  list(APPEND CPACK_COMPONENTS_ALL server)
  set(CPACK_DEBIAN_SERVER_PACKAGE_NAME kolvant-server)
  set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
  set(CPACK_DEBIAN_SERVER_DESCRIPTION "Back-end server of the Kolvant game
Sign-in, player records, remote configuration and leaderboards for the game
over HTTP, run as a system service that keeps its store and signing key in
${KOLVANT_SERVER_STATE_DIR}.")
  set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser")
  set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${KOLVANT_PACKAGING_DIR}/debian-server/postinst
    ${KOLVANT_PACKAGING_DIR}/debian-server/prerm
    ${KOLVANT_PACKAGING_DIR}/debian-server/postrm)
  set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
