# The Debian package and what desktops read from it. The package comes from tools/package.sh, which makes
# a release build of its own (sanitized binaries are no good in a package), in package-test/.
set(VEK_PACKAGE_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/package)
set(VEK_PACKAGE_OUT ${CMAKE_BINARY_DIR}/package-test)

add_test(NAME package.desktop_files
         COMMAND ${VEK_PACKAGE_TESTS}/check-desktop-files.sh ${CMAKE_SOURCE_DIR}/resources/vekdozov2.desktop
                 ${CMAKE_BINARY_DIR}/generated/package/org.vekdozov2.vekdozov2.metainfo.xml)
set_tests_properties(package.desktop_files PROPERTIES LABELS package)

# Two compile jobs, beside the desktop tests: they spend most of their time waiting, and every test holds
# on a busy machine.
add_test(NAME package.build
         COMMAND ${VEK_PACKAGE_TESTS}/check-package.sh ${CMAKE_SOURCE_DIR} ${VEK_PACKAGE_OUT} ${PROJECT_VERSION})
set_tests_properties(package.build PROPERTIES TIMEOUT 1500 ENVIRONMENT CMAKE_BUILD_PARALLEL_LEVEL=2 COST 900
                                              FIXTURES_SETUP vek_deb LABELS package)

# Installs system-wide with apt-get, so nothing else runs meanwhile; skipped when not root.
add_test(NAME package.install
         COMMAND ${VEK_PACKAGE_TESTS}/install-round-trip.sh ${CMAKE_SOURCE_DIR} ${VEK_PACKAGE_OUT} ${PROJECT_VERSION})
set_tests_properties(package.install PROPERTIES TIMEOUT 300 RUN_SERIAL ON FIXTURES_REQUIRED vek_deb
                                                SKIP_RETURN_CODE 77 LABELS package)
