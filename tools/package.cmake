# The Debian package: `make package` runs CPack, which installs everything of
# tools/install.cmake under /usr and adds the Debian changelog, into
# build/vornak_<version>-<revision>_amd64.deb. Its dependencies come from the
# programs' shared libraries through dpkg-shlibdeps.
set(VORNAK_DEBIAN_REVISION 1)
set(VORNAK_DEBIAN_VERSION "${PROJECT_VERSION}-${VORNAK_DEBIAN_REVISION}")

# Debian's changelog, with the release date as Debian writes dates.
execute_process(COMMAND date -u -R -d "${VORNAK_RELEASE_DATE} 12:00"
    OUTPUT_VARIABLE VORNAK_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file("${CMAKE_SOURCE_DIR}/tools/package/changelog.in" "${CMAKE_BINARY_DIR}/package/changelog.Debian" @ONLY)
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/package/changelog.Debian.gz"
    COMMAND gzip -9 -n -f -k "${CMAKE_BINARY_DIR}/package/changelog.Debian"
    DEPENDS "${CMAKE_BINARY_DIR}/package/changelog.Debian"
    VERBATIM)
add_custom_target(vornak-changelog ALL DEPENDS "${CMAKE_BINARY_DIR}/package/changelog.Debian.gz")
install(FILES "${CMAKE_BINARY_DIR}/package/changelog.Debian.gz"
    DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vornak)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The VORNAK developers")
set(CPACK_PACKAGE_CONTACT "${VORNAK_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# One package holding the plain install and the Debian-only files.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_PACKAGE_NAME vornak)
set(CPACK_DEBIAN_PACKAGE_RELEASE "${VORNAK_DEBIAN_REVISION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORNAK_MAINTAINER}")
# A music video: not a game, whose programs would belong in /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VORNAK_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libSDL-1.2.so.0 is also the name of the classic SDL 1.2 (libsdl1.2debian),
# which the computed dependency would let apt choose; the show is made for the
# compatibility layer over SDL 2, which the shim puts in the library path.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libsdl1.2-compat-shim)
# --video of the capture tool runs ffmpeg; the show itself does not need it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS ffmpeg)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "full-screen cartoon music video drawn in real time
VORNAK is a music video that is drawn while you watch: fifteen cartoon
scenes move in step with the show's own track for four and a half minutes,
then the show ends by itself. Escape ends it, Space skips to the next scene.
Every picture and the track are inside the program.
.
The package also holds vornak-capture, which renders any frame, every frame
or a video of the show without a display or a sound card.")

include(CPack)
