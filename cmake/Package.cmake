# What `cmake --install` puts in place, and the Debian package CPack makes of it (tools/package.sh).
#
# The key-listener library is the program's own: it goes into a private folder, found through the
# executable's run path, not into the shared library path.

# The day the version set by project() was released: the manual page, the AppStream file and the
# Debian changelog name it.
set(VEK_RELEASE_DATE 2026-12-16)
set(VEK_RELEASE_DATE_RFC2822 "Wed, 16 Dec 2026 12:00:00 +0000")

set(CPACK_PACKAGE_NAME vekdozov2)
set(CPACK_PACKAGE_CONTACT "Vek Dozov2 developers <vekdozov2@users.noreply.invalid>")
set(VEK_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/vekdozov2)
set(VEK_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/vekdozov2)

set_target_properties(vekdozov2 PROPERTIES INSTALL_RPATH "$ORIGIN/../${VEK_PRIVATE_LIBDIR}")
install(TARGETS vekdozov2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS Vornax LIBRARY DESTINATION ${VEK_PRIVATE_LIBDIR} NAMELINK_SKIP)

install(FILES ${CMAKE_SOURCE_DIR}/resources/vekdozov2.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The built-in boards' files and pictures, for the player to read and copy (the program embeds its own);
# the board folders of XDG_DATA_DIRS take these as the built-in boards themselves.
foreach(board IN LISTS VEK_BUILTIN_BOARDS)
    install(FILES ${CMAKE_SOURCE_DIR}/resources/boards/${board}.toml ${CMAKE_SOURCE_DIR}/resources/boards/${board}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/vekdozov2/boards)
endforeach()
# Every size the art generator made: resources/icons/128-<size>.png.
file(GLOB VEK_APP_ICONS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/icons/128-*.png)
foreach(icon ${VEK_APP_ICONS})
    string(REGEX REPLACE ".*/128-([0-9]+)\\.png$" "\\1" size ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME vekdozov2.png)
endforeach()
# The same design as vectors, for any other size.
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/128.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME vekdozov2.svg)

set(VEK_GENERATED ${CMAKE_BINARY_DIR}/generated/package)
configure_file(${CMAKE_SOURCE_DIR}/resources/org.vekdozov2.vekdozov2.metainfo.xml.in
               ${VEK_GENERATED}/org.vekdozov2.vekdozov2.metainfo.xml @ONLY)
install(FILES ${VEK_GENERATED}/org.vekdozov2.vekdozov2.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual page and the changelog go in compressed, without a time stamp, as Debian wants them.
configure_file(${CMAKE_SOURCE_DIR}/packaging/vekdozov2.1.in ${VEK_GENERATED}/vekdozov2.1 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${VEK_GENERATED}/changelog @ONLY)
foreach(file vekdozov2.1 changelog)
    execute_process(COMMAND gzip -9nf -k ${VEK_GENERATED}/${file} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES ${VEK_GENERATED}/vekdozov2.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${VEK_GENERATED}/changelog.gz ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${VEK_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "respawn timer overlay for an online role-playing game")
# The first line, the synopsis, is CPACK_PACKAGE_DESCRIPTION_SUMMARY.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vek Dozov2 times monster respawns and the field-boss spawn chain of an
online role-playing game, counts down on big buttons, names the next
monsters and sounds an alarm before a return, or names each monster aloud
in Korean. It is driven by the numeric keypad while the game keeps the
focus, stays on top and can turn see-through.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Not "games": that section is for games installed in /usr/games, and this is a tool beside one.
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries from the binaries (eSpeak NG's libespeak-ng1 among them, for the spoken alarm); Qt's X11
# platform plugin is loaded at run time, and the spoken alarm's Korean voice is data the engine reads
# at run time, so both are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})
# Every text of the overlay is Korean: without a Korean font it would be boxes, so one is a dependency,
# any of three Debian has (the program picks the one installed, widgets/UiFont). DejaVu Sans draws the
# marks of the status lines, which the Korean fonts lack. The spoken alarm's Korean voice is data eSpeak NG
# reads at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-nanum | fonts-noto-cjk | fonts-unfonts-core, fonts-dejavu-core, espeak-ng-data")
# A broker of its own for a guild's party boards (see packaging/mosquitto.conf).
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mosquitto")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
