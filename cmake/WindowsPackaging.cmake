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
# The earlier version is removed first, but by the install itself (below), once no program of
# ours runs: CPack's own removal comes before anything the script can ask.
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL OFF)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# The icon the build makes for the program is the installer's and the uninstaller's too, and
# "Apps & features" shows the one inside the installed program.
set(CPACK_NSIS_MUI_ICON ${PROJECT_BINARY_DIR}/res/IDI_APP.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_BINARY_DIR}/res/IDI_APP.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME Moravik_BT.exe)

# The mark that a program of ours runs, named where the programs set it.
file(STRINGS ${PROJECT_SOURCE_DIR}/base/win32/RunningMark.h moravik_running_line
     REGEX "^#define MORAVIK_RUNNING_MUTEX L\"")
string(REGEX REPLACE "^[^\"]*\"(.*)\"$" "\\1" moravik_running_mutex "${moravik_running_line}")
string(REPLACE "\\\\" "\\" moravik_running_mutex "${moravik_running_mutex}")
if(NOT moravik_running_mutex MATCHES "^(Global|Local)\\\\[A-Za-z_.]+$")
    message(FATAL_ERROR "No mark name in base/win32/RunningMark.h: '${moravik_running_mutex}'")
endif()
# A running program's file cannot be replaced or removed: the installer and the uninstaller
# change nothing while a program of ours holds its mark. The user is asked to close it and
# retry; a silent run (/S) ends at once with exit code 2 and everything as it was. A mark set by
# another user's program refuses access, but is there all the same.
set(moravik_wait_until_closed [=[
!macro MoravikWaitUntilClosed
  moravik_look:
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${MORAVIK_RUNNING_MUTEX}") p.r0 ?e'
    Pop $1
    StrCmp $0 0 moravik_no_handle
      System::Call 'kernel32::CloseHandle(p r0)'
      Goto moravik_running
    moravik_no_handle:
    StrCmp $1 5 moravik_running moravik_closed
  moravik_running:
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Moravik_BT is running.$\n$\nClose every Moravik_BT window and moravik-capture, then choose Retry." /SD IDCANCEL IDRETRY moravik_look
    Abort "Moravik_BT is running: nothing was changed."
  moravik_closed:
!macroend
]=])
# A 64-bit installer (Windows shows it in Program Files, not Program Files (x86), and writes no
# registry key into the 32-bit view), with the program's version in its own version block.
set(moravik_copyright "Copyright (C) 2026 the Moravik_BT developers")
string(JOIN "\n" CPACK_NSIS_DEFINES
    "Target amd64-unicode"
    "!define MORAVIK_RUNNING_MUTEX \"${moravik_running_mutex}\""
    "${moravik_wait_until_closed}"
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
# folder: --pictures has the program ask Windows where that is (OneDrive may have moved it) and
# make Moravik_BT in it at the first save. The working folder, which NSIS takes from $OUTDIR, is
# the program's own, where nothing is saved.
set(CPACK_NSIS_CREATE_ICONS_EXTRA [=[
  SetOutPath "$INSTDIR"
  CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\Moravik_BT.lnk" "$INSTDIR\Moravik_BT.exe" "--pictures" "$INSTDIR\Moravik_BT.exe" 0 SW_SHOWNORMAL "" "Moravik_BT"
]=])
# Besides the shortcut: the publisher's registry key, which the uninstaller empties but keeps.
set(CPACK_NSIS_DELETE_ICONS_EXTRA "
  Delete \"$SMPROGRAMS\\$MUI_TEMP\\Moravik_BT.lnk\"
  DeleteRegKey /ifempty SHCTX \"Software\\${moravik_publisher}\"
")
# In the shortcuts' own context: CPack's installer adds an "Uninstall" shortcut to the Start menu
# after ours, and current Windows guidelines leave uninstalling to Settings, Apps (where the
# installer's entry is), so it goes. Earlier versions made every user's folder at their logon
# through Active Setup, which ran cmd.exe at each sign-in; an update removes that entry, which
# only an installer for all users could have written.
# Before any file is touched: no program of ours may run, then the earlier version is removed
# by its own uninstaller, in place (_?=), whose exit code tells whether it did.
set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS [=[
  !insertmacro MoravikWaitUntilClosed
  ReadRegStr $0 HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\Moravik_BT" "UninstallString"
  StrCmp $0 "" moravik_no_earlier
    StrCpy $2 $0 1
    StrCmp $2 '"' 0 +2
      StrCpy $0 $0 -1 1
    StrLen $2 "\Uninstall.exe"
    StrCpy $3 $0 -$2
    ClearErrors
    ExecWait '"$0" /S _?=$3' $1
    IfErrors +2
    StrCmp $1 0 moravik_no_earlier
      Abort "The installed version of Moravik_BT could not be removed (exit code $1)."
  moravik_no_earlier:
]=])
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS [=[
  !insertmacro MoravikWaitUntilClosed
]=])
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS [=[
  Delete "$SMPROGRAMS\$STARTMENU_FOLDER\Uninstall.lnk"
  StrCmp $SV_ALLUSERS "AllUsers" 0 moravik_active_setup_gone
    SetRegView 64
    DeleteRegKey HKLM "Software\Microsoft\Active Setup\Installed Components\Moravik_BT"
    SetRegView lastused
  moravik_active_setup_gone:
]=])

include(CPack)
