# Installation rules and the CPack Debian package.
#
# Only the two programs and their desktop files are installed: the static libraries, tests and
# benchmarks stay in the build tree. `cmake --build build --target package` writes
# build/moravik-bt_<version>_<arch>.deb, laid out under /usr.
include(GNUInstallDirs)

set(MORAVIK_PACKAGE_NAME moravik-bt)
set(MORAVIK_PACKAGE_MAINTAINER "Moravik_BT developers <moravik-bt@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(MORAVIK_PACKAGE_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${MORAVIK_PACKAGE_NAME})

# Debian wants directories 0755 whatever the umask of the person packaging.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Manual pages and the changelog go in compressed with -n, so that the same sources always
# give the same bytes.
find_program(MORAVIK_GZIP gzip REQUIRED)
set(MORAVIK_PACKAGE_STAGE ${PROJECT_BINARY_DIR}/package-files)
configure_file(${PROJECT_SOURCE_DIR}/res/changelog.in ${MORAVIK_PACKAGE_STAGE}/changelog @ONLY)

set(moravik_compressed)
function(moravik_compress source)
    get_filename_component(name ${source} NAME)
    set(output ${MORAVIK_PACKAGE_STAGE}/${name}.gz)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${MORAVIK_GZIP} -9n < ${source} > ${output}
        DEPENDS ${source}
        COMMENT "Compressing ${name}")
    set(moravik_compressed ${moravik_compressed} ${output} PARENT_SCOPE)
endfunction()

moravik_compress(${PROJECT_SOURCE_DIR}/res/man/camsim.1)
moravik_compress(${MORAVIK_PACKAGE_STAGE}/changelog)
if(MORAVIK_BUILD_GUI)
    moravik_compress(${PROJECT_SOURCE_DIR}/res/man/Moravik_BT.1)
    moravik_compress(${PROJECT_SOURCE_DIR}/res/man/moravik-capture.1)
endif()
add_custom_target(moravik_package_files ALL DEPENDS ${moravik_compressed})

install(TARGETS camsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${MORAVIK_PACKAGE_STAGE}/camsim.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/res/copyright DESTINATION ${MORAVIK_PACKAGE_DOCDIR})
# The version has no Debian revision, so this is a native package and its changelog is
# changelog.gz rather than changelog.Debian.gz.
install(FILES ${MORAVIK_PACKAGE_STAGE}/changelog.gz DESTINATION ${MORAVIK_PACKAGE_DOCDIR})

if(MORAVIK_BUILD_GUI)
    install(TARGETS Moravik_BT moravik-capture RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${MORAVIK_PACKAGE_STAGE}/Moravik_BT.1.gz
                  ${MORAVIK_PACKAGE_STAGE}/moravik-capture.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${PROJECT_SOURCE_DIR}/res/moravik-bt.desktop
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
    # The desktop entry names the icon moravik-bt; the theme looks it up by size.
    set(icon_root ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor)
    foreach(size 16 32 48)
        install(FILES ${PROJECT_SOURCE_DIR}/res/IDI_APP-${size}.png
                DESTINATION ${icon_root}/${size}x${size}/apps
                RENAME moravik-bt.png)
    endforeach()
    install(FILES ${PROJECT_SOURCE_DIR}/res/IDI_APP.svg
            DESTINATION ${icon_root}/scalable/apps
            RENAME moravik-bt.svg)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${MORAVIK_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${MORAVIK_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for serial camera modules")
# Lines of the long description are kept under 80 characters, as Debian asks.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Moravik_BT shows and saves the JPEG pictures of a camera module reached over"
    "a serial link: a Bluetooth serial-port link (rfcomm) or a USB-serial adapter."
    "It takes single snapshots or a continuous stream of pictures and saves every"
    "picture unchanged as a numbered file."
    ""
    "moravik-capture takes the same pictures from scripts and for time-lapse."
    ""
    "The package also holds camsim, which plays such a camera on a pseudo-terminal"
    "so that the viewer can be tried without hardware.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries come from dpkg-shlibdeps. The window's texts are Chinese, and no library links
# a font, so the CJK font is named here; the SVG reader only adds larger window icons.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei | fonts-wqy-zenhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6svg6")
include(CPack)
