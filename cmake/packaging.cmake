# Installation and packages: where each file goes on each platform, and the
# CPack settings of the Debian package (Linux), the NSIS installer (Windows)
# and the app bundle in a disk image (macOS). Included after src/, so both
# programs' targets exist; the command-line program is optional here so that
# a tree without it still installs and packages the window program.
#
#   cmake --build build --target package     # the platform's package
#   cmake --install build --prefix /some/dir  # the same files, unpacked

include(GNUInstallDirs)

set(AVBATCH_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(AVBATCH_HAS_CLI FALSE)
if(TARGET avbatch-cli)
  set(AVBATCH_HAS_CLI TRUE)
endif()

# The folder of both programs. Windows keeps everything in one folder, as the
# tool search expects ffmpeg\bin\ffmpeg.exe beside avbatch.exe; on macOS the
# command-line program lives inside the bundle next to the window program.
if(WIN32)
  set(AVBATCH_INSTALL_BINDIR .)
elseif(APPLE)
  set(AVBATCH_INSTALL_BINDIR avbatch.app/Contents/MacOS)
else()
  set(AVBATCH_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
endif()

install(TARGETS avbatch RUNTIME DESTINATION ${AVBATCH_INSTALL_BINDIR} BUNDLE DESTINATION .)
if(AVBATCH_HAS_CLI)
  install(TARGETS avbatch-cli RUNTIME DESTINATION ${AVBATCH_INSTALL_BINDIR})
endif()

# Qt's own Chinese texts (the buttons of message boxes and choosers). The
# program looks in translations/ beside itself (Windows), then in Qt's
# translations folder, which in a bundle made by macdeployqt is
# Contents/translations. Linux packages take them from the distribution.
if(WIN32 OR APPLE)
  set(AVBATCH_QT_ZH "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}/qtbase_zh_CN.qm")
  if(APPLE)
    set(_avbatch_tr_dir avbatch.app/Contents/translations)
  else()
    set(_avbatch_tr_dir translations)
  endif()
  if(EXISTS "${AVBATCH_QT_ZH}")
    install(FILES "${AVBATCH_QT_ZH}" DESTINATION ${_avbatch_tr_dir})
  else()
    message(WARNING "No ${AVBATCH_QT_ZH}: the packaged program shows Qt's buttons in English")
  endif()
endif()

# Qt's deployment tools (windeployqt, macdeployqt).
set(_avbatch_qt_bin "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}")

if(UNIX AND NOT APPLE)
  # ---------------------------------------------------------------- Linux --
  install(FILES ${AVBATCH_PACKAGING_DIR}/avbatch.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${AVBATCH_PACKAGING_DIR}/avbatch.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  if(AVBATCH_HAS_CLI)
    # Manual pages are installed compressed.
    set(_avbatch_man_gz ${PROJECT_BINARY_DIR}/packaging/avbatch-cli.1.gz)
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
    file(ARCHIVE_CREATE OUTPUT ${_avbatch_man_gz} PATHS ${AVBATCH_PACKAGING_DIR}/avbatch-cli.1
         FORMAT raw COMPRESSION GZip)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${AVBATCH_PACKAGING_DIR}/avbatch-cli.1)
    install(FILES ${_avbatch_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()

elseif(WIN32)
  # -------------------------------------------------------------- Windows --
  # An unpacked FFmpeg build (shared): its bin\ holds ffmpeg.exe and the DLLs.
  # The whole bin\ goes to ffmpeg\bin, where the tool search looks first
  # beside the program; the DLLs also go beside the programs, which link them.
  set(AVBATCH_FFMPEG_DIR "" CACHE PATH "Unpacked FFmpeg build to ship (with bin/ffmpeg.exe)")
  if(AVBATCH_FFMPEG_DIR)
    install(DIRECTORY "${AVBATCH_FFMPEG_DIR}/bin/" DESTINATION ffmpeg/bin)
    install(DIRECTORY "${AVBATCH_FFMPEG_DIR}/bin/" DESTINATION .
            FILES_MATCHING PATTERN "*.dll")
  else()
    message(STATUS "AVBATCH_FFMPEG_DIR not set: the installer carries no ffmpeg")
  endif()

  # The C++ runtime beside the programs, then Qt's DLLs and plugins.
  set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
  include(InstallRequiredSystemLibraries)
  find_program(AVBATCH_WINDEPLOYQT windeployqt HINTS "${_avbatch_qt_bin}" REQUIRED)
  set(_avbatch_exes "\${CMAKE_INSTALL_PREFIX}/$<TARGET_FILE_NAME:avbatch>")
  if(AVBATCH_HAS_CLI)
    list(APPEND _avbatch_exes "\${CMAKE_INSTALL_PREFIX}/$<TARGET_FILE_NAME:avbatch-cli>")
  endif()
  string(REPLACE ";" "\" \"" _avbatch_exes "${_avbatch_exes}")
  install(CODE "
    execute_process(COMMAND \"${AVBATCH_WINDEPLOYQT}\" --no-translations
                            --no-compiler-runtime --no-system-d3d-compiler --no-opengl-sw
                            --dir \"\${CMAKE_INSTALL_PREFIX}\" \"${_avbatch_exes}\"
                    COMMAND_ERROR_IS_FATAL ANY)")

  set(CPACK_GENERATOR NSIS)
  set(CPACK_NSIS_PACKAGE_NAME "avbatch ${PROJECT_VERSION}")
  set(CPACK_NSIS_DISPLAY_NAME "avbatch")
  set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
  set(CPACK_PACKAGE_EXECUTABLES avbatch avbatch)
  set(CPACK_NSIS_INSTALLED_ICON_NAME avbatch.exe)
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  set(CPACK_NSIS_URL_INFO_ABOUT "https://avbatch.example.org")

elseif(APPLE)
  # ---------------------------------------------------------------- macOS --
  set_target_properties(avbatch PROPERTIES
    MACOSX_BUNDLE_BUNDLE_NAME avbatch
    MACOSX_BUNDLE_GUI_IDENTIFIER org.example.avbatch
    MACOSX_BUNDLE_BUNDLE_VERSION ${PROJECT_VERSION}
    MACOSX_BUNDLE_SHORT_VERSION_STRING ${PROJECT_VERSION})

  # The ffmpeg program goes to Contents/Resources/ffmpeg/ffmpeg, the first
  # place the tool search looks in a bundle.
  set(AVBATCH_FFMPEG_PROGRAM "" CACHE FILEPATH "The ffmpeg program to carry in the app bundle")
  set(_avbatch_bundle "\${CMAKE_INSTALL_PREFIX}/avbatch.app")
  set(_avbatch_extra_exes "")
  if(AVBATCH_HAS_CLI)
    list(APPEND _avbatch_extra_exes "${_avbatch_bundle}/Contents/MacOS/avbatch-cli")
  endif()
  if(AVBATCH_FFMPEG_PROGRAM)
    # Homebrew's bin/ffmpeg is a link: ship the program it names.
    get_filename_component(_avbatch_ffmpeg_real "${AVBATCH_FFMPEG_PROGRAM}" REALPATH)
    install(PROGRAMS "${_avbatch_ffmpeg_real}" RENAME ffmpeg
            DESTINATION avbatch.app/Contents/Resources/ffmpeg)
    list(APPEND _avbatch_extra_exes "${_avbatch_bundle}/Contents/Resources/ffmpeg/ffmpeg")
  else()
    message(STATUS "AVBATCH_FFMPEG_PROGRAM not set: the app bundle carries no ffmpeg")
  endif()

  # macdeployqt copies Qt and every other non-system library (FFmpeg's too,
  # for the programs and the bundled ffmpeg) into Contents/Frameworks.
  find_program(AVBATCH_MACDEPLOYQT macdeployqt HINTS "${_avbatch_qt_bin}" REQUIRED)
  install(CODE "
    set(_exes \"${_avbatch_extra_exes}\")
    set(_args \"${_avbatch_bundle}\" -always-overwrite)
    foreach(_e IN LISTS _exes)
      list(APPEND _args \"-executable=\${_e}\")
    endforeach()
    execute_process(COMMAND \"${AVBATCH_MACDEPLOYQT}\" \${_args} COMMAND_ERROR_IS_FATAL ANY)
    set(AVBATCH_BUNDLE \"${_avbatch_bundle}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/macos_bundle_ffmpeg.cmake\")")

  set(CPACK_GENERATOR DragNDrop)
  set(CPACK_DMG_VOLUME_NAME "avbatch ${PROJECT_VERSION}")
endif()

# ------------------------------------------------------------------ CPack --
set(CPACK_PACKAGE_NAME avbatch)
set(CPACK_PACKAGE_VENDOR avbatch)
set(CPACK_PACKAGE_CONTACT "avbatch developers <avbatch@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://avbatch.example.org")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "batch audio work on video files: extract, replace or remove the audio")
set(CPACK_PACKAGE_DESCRIPTION
    "avbatch extracts the audio track of many videos into MP3 or WAV files, gives many videos
a new audio track fitted to their length (looped or cut, faded out), and makes silent copies,
with the picture copied unchanged or re-encoded to H.264. The window program avbatch and the
command-line program avbatch-cli plan and run the same batches; the window speaks Chinese.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY avbatch)
set(CPACK_STRIP_FILES ON)

# Debian: the libraries' packages come from dpkg-shlibdeps; ffmpeg is run,
# never linked, and the rest is loaded at run time (Qt's SVG icon engine,
# Qt's Chinese translations, a font with Chinese characters).
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS ffmpeg)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libqt6svg6, qt6-translations-l10n, fonts-wqy-microhei | fonts-noto-cjk | fonts-wqy-zenhei")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
if(NOT CPACK_GENERATOR)
  set(CPACK_GENERATOR DEB)
endif()

include(CPack)
