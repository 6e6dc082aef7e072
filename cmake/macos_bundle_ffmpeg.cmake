# Install-time step for the macOS app bundle, after macdeployqt: the ffmpeg
# program carried in Contents/Resources/ffmpeg/ loads the libraries that
# macdeployqt copied to Contents/Frameworks. macdeployqt names them relative
# to a program in Contents/MacOS; from Resources/ffmpeg/ that folder is one
# level further up. Then the bundle is signed again (ad hoc), since changed
# programs lose their signature and Apple silicon refuses unsigned code.
#
# Input: AVBATCH_BUNDLE, the path of avbatch.app.

set(_ffmpeg "${AVBATCH_BUNDLE}/Contents/Resources/ffmpeg/ffmpeg")
if(EXISTS "${_ffmpeg}")
  execute_process(COMMAND otool -L "${_ffmpeg}" OUTPUT_VARIABLE _deps COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" _deps "${_deps}")
  foreach(_line IN LISTS _deps)
    if(_line MATCHES "^[ \t]+(@executable_path/\\.\\./Frameworks/[^ ]+)")
      set(_old "${CMAKE_MATCH_1}")
      string(REPLACE "@executable_path/../" "@executable_path/../../" _new "${_old}")
      execute_process(COMMAND install_name_tool -change "${_old}" "${_new}" "${_ffmpeg}"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endforeach()
  # Libraries named through @rpath are found here.
  execute_process(COMMAND install_name_tool -add_rpath "@executable_path/../../Frameworks"
                          "${_ffmpeg}" ERROR_QUIET)
endif()
execute_process(COMMAND codesign --force --deep --sign - "${AVBATCH_BUNDLE}"
                COMMAND_ERROR_IS_FATAL ANY)
