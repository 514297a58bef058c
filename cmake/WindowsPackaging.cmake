# The Windows downloads, made on Linux with CPack: the installer (NSIS, Debian's makensis) and
# the portable .zip, both from the same installed files: Moravik_BT.exe, moravik-capture.exe,
# the licence and the read-me. `cmake --build --preset windows --target package` writes
# Moravik_BT-<version>-win64.exe and Moravik_BT-<version>-win64.zip into the build folder.
#
# Neither is code-signed: there is no certificate.

set(MORAVIK_PACKAGE_MAINTAINER "Moravik_BT developers <moravik-bt@example.org>"
    CACHE STRING "Publisher of the Windows installer, as name <address>")
# "Apps & features" shows the publisher's name; the address is the contact.
string(REGEX REPLACE " *<.*$" "" moravik_publisher "${MORAVIK_PACKAGE_MAINTAINER}")
string(REGEX REPLACE "^[^<]*<([^>]*)>.*$" "\\1" moravik_contact "${MORAVIK_PACKAGE_MAINTAINER}")

# Text files with Windows line ends, so that every editor there shows their lines.
set(MORAVIK_PACKAGE_STAGE ${PROJECT_BINARY_DIR}/package-files)
configure_file(${PROJECT_SOURCE_DIR}/res/copyright ${MORAVIK_PACKAGE_STAGE}/LICENSE.txt
               @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/res/README-windows.txt.in
               ${MORAVIK_PACKAGE_STAGE}/README.txt @ONLY NEWLINE_STYLE CRLF)

# Stripped once here rather than by CPack for each package: strip stamps the time into the PE
# header, and the installer and the .zip are to hold the same bytes.
set(moravik_stripped)
foreach(program Moravik_BT moravik-capture)
    set(stripped ${MORAVIK_PACKAGE_STAGE}/${program}.exe)
    add_custom_command(
        OUTPUT ${stripped}
        COMMAND ${CMAKE_STRIP} --strip-all -o ${stripped} $<TARGET_FILE:${program}>
        DEPENDS ${program}
        COMMENT "Stripping ${program}.exe for the packages")
    list(APPEND moravik_stripped ${stripped})
endforeach()
add_custom_target(moravik_package_program ALL DEPENDS ${moravik_stripped})

install(PROGRAMS ${moravik_stripped} DESTINATION .)
install(FILES ${MORAVIK_PACKAGE_STAGE}/LICENSE.txt ${MORAVIK_PACKAGE_STAGE}/README.txt
        DESTINATION .)

# The NSIS scripts below are passed to makensis as written.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME Moravik_BT)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${moravik_publisher}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for serial JPEG camera modules")
set(CPACK_PACKAGE_FILE_NAME Moravik_BT-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Moravik_BT)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Moravik_BT)
set(CPACK_RESOURCE_FILE_LICENSE ${MORAVIK_PACKAGE_STAGE}/LICENSE.txt)
# The .zip holds the files themselves: unpacked on a USB stick, the program is at hand.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

find_program(MORAVIK_MAKENSIS makensis REQUIRED)
set(CPACK_NSIS_EXECUTABLE ${MORAVIK_MAKENSIS})
set(CPACK_NSIS_PACKAGE_NAME Moravik_BT)
set(CPACK_NSIS_DISPLAY_NAME Moravik_BT)
set(CPACK_NSIS_CONTACT "${moravik_contact}")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# The icon the build makes for the program is the installer's and the uninstaller's too, and
# "Apps & features" shows the one inside the installed program.
set(CPACK_NSIS_MUI_ICON ${PROJECT_BINARY_DIR}/res/IDI_APP.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_BINARY_DIR}/res/IDI_APP.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME Moravik_BT.exe)

# A 64-bit installer (Windows shows it in Program Files, not Program Files (x86), and writes no
# registry key into the 32-bit view), with the program's version in its own version block.
set(moravik_copyright "Copyright (C) 2026 the Moravik_BT developers")
string(JOIN "\n" CPACK_NSIS_DEFINES
    "Target amd64-unicode"
    "VIProductVersion ${PROJECT_VERSION}"
    "VIFileVersion ${PROJECT_VERSION}"
    "VIAddVersionKey /LANG=0 ProductName Moravik_BT"
    "VIAddVersionKey /LANG=0 ProductVersion ${PROJECT_VERSION}"
    "VIAddVersionKey /LANG=0 FileVersion ${PROJECT_VERSION}"
    "VIAddVersionKey /LANG=0 FileDescription \"Moravik_BT ${PROJECT_VERSION} Setup\""
    "VIAddVersionKey /LANG=0 CompanyName \"${moravik_publisher}\""
    "VIAddVersionKey /LANG=0 LegalCopyright \"${moravik_copyright}\""
    "VIAddVersionKey /LANG=0 OriginalFilename ${CPACK_PACKAGE_FILE_NAME}.exe")

# The installer runs elevated for everyone, but each user saves pictures in their own Pictures
# folder: the shortcut's working folder names it through %USERPROFILE%, which Windows expands
# for whoever starts the program. NSIS takes the working folder from $OUTDIR.
set(CPACK_NSIS_CREATE_ICONS_EXTRA [=[
  StrCpy $OUTDIR "%USERPROFILE%\Pictures\Moravik_BT"
  CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\Moravik_BT.lnk" "$INSTDIR\Moravik_BT.exe" "" "$INSTDIR\Moravik_BT.exe" 0 SW_SHOWNORMAL "" "Moravik_BT"
  SetOutPath "$INSTDIR"
]=])
# Besides the shortcut: the publisher's registry key, which the uninstaller empties but keeps.
set(CPACK_NSIS_DELETE_ICONS_EXTRA "
  Delete \"$SMPROGRAMS\\$MUI_TEMP\\Moravik_BT.lnk\"
  DeleteRegKey /ifempty SHCTX \"Software\\${moravik_publisher}\"
")
# The installing user's folder is made here; every other user's at their next logon, by Active
# Setup: Windows runs StubPath once for each user whose own copy of the key (under HKCU) is
# missing or has a lower Version, so a new version makes the folder again where it was deleted.
# cmd.exe is on every machine (its console may show for a moment during that logon); "if not
# exist" because the folder is there for the installing user and after an earlier version's run,
# and mkdir would fail on it. The key is machine-wide, so an install for the installing user
# alone writes none. The uninstaller removes the key, so no user runs the command after that, but
# never the folders, so pictures stay.
# Before that, in the shortcuts' own context: CPack's installer adds an "Uninstall" shortcut to
# the Start menu after ours, and current Windows guidelines leave uninstalling to Settings, Apps
# (where the installer's entry is), so it goes.
string(REPLACE "." "," moravik_active_setup_version "${PROJECT_VERSION}")
set(moravik_active_setup [=[Software\Microsoft\Active Setup\Installed Components\Moravik_BT]=])
string(CONFIGURE [=[
  Delete "$SMPROGRAMS\$STARTMENU_FOLDER\Uninstall.lnk"
  SetShellVarContext current
  CreateDirectory "$PROFILE\Pictures\Moravik_BT"
  StrCmp $SV_ALLUSERS "AllUsers" 0 moravik_active_setup_done
    SetShellVarContext all
    SetRegView 64
    WriteRegStr HKLM "@moravik_active_setup@" "" "Moravik_BT"
    WriteRegExpandStr HKLM "@moravik_active_setup@" "StubPath" '"%SystemRoot%\System32\cmd.exe" /q /c if not exist "%USERPROFILE%\Pictures\Moravik_BT" mkdir "%USERPROFILE%\Pictures\Moravik_BT"'
    WriteRegStr HKLM "@moravik_active_setup@" "Version" "@moravik_active_setup_version@"
    WriteRegDWORD HKLM "@moravik_active_setup@" "IsInstalled" 1
    SetRegView lastused
  moravik_active_setup_done:
]=] CPACK_NSIS_EXTRA_INSTALL_COMMANDS @ONLY)
string(CONFIGURE [=[
  SetRegView 64
  DeleteRegKey HKLM "@moravik_active_setup@"
  SetRegView lastused
]=] CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS @ONLY)

include(CPack)
