#pragma once

// Finding a working ffmpeg program, remembering it for the whole process, and
// telling the user where to put one when none is found.

#include "media_files/media_path.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace avbatch {

// Title of the error box shown when no ffmpeg can be found.
inline constexpr const char *MISSING_FFMPEG_TITLE = "缺少 FFmpeg";

// The folders the search looks in besides FFMPEG_EXE and the search path.
struct ToolPlaces {
  // Folder of the program's executable, links resolved.
  QString app_dir;
  // Where a packaged build unpacks what it carries: the app bundle's
  // Contents/Resources on macOS, the AppImage's mount folder on Linux. Absent
  // outside a package and on Windows (the installer puts ffmpeg beside the
  // program).
  std::optional<QString> bundle_resource_dir;

  // The places of the running program. Needs the QCoreApplication.
  static ToolPlaces current();
};

// The executable's file name: "ffmpeg.exe" on Windows, "ffmpeg" elsewhere.
QString ffmpeg_file_name();

// The fixed places to try, in order: in the bundle resource folder
// ffmpeg/E then ffmpeg/bin/E; in the application folder ffmpeg/bin/E, then
// ffmpeg/E, then E.
QStringList ffmpeg_candidates(const ToolPlaces &places = ToolPlaces::current());

// Whether a tool at p may be run at all on a system of the given flavour: on
// Windows only a name ending in ".exe" (any letter case), never a batch file;
// elsewhere any file.
bool is_allowed_tool_file(const QString &p, PathFlavour flavour = native_flavour());

// How long a tool may take to answer "-version" when the places are
// compared.
inline constexpr int PROBE_LIMIT_MS = 2000;
// The second try given to tools that did not answer in PROBE_LIMIT_MS when
// none did: on a loaded machine a working ffmpeg can take longer to start.
inline constexpr int SLOW_PROBE_LIMIT_MS = 20000;

enum class ProbeAnswer {
  Works,    // ended "-version" with exit status 0 in time
  Fails,    // not an allowed regular file, could not run, or ended otherwise
  NoAnswer, // started but still running when the limit ran out (then killed)
};

// Runs p (an allowed tool file, above, that is an existing regular file,
// links followed) with "-version" and waits up to `limit_ms`; a probe still
// running then is killed, together with whatever it started. Silent.
ProbeAnswer probe_ffmpeg(const QString &p, int limit_ms = PROBE_LIMIT_MS);

// True when probe_ffmpeg(p) works within PROBE_LIMIT_MS (2 seconds).
bool is_working_ffmpeg(const QString &p);

// What a search for the tool gives: the tool, and what the user must be
// told of how it was chosen.
struct ToolSearchResult {
  std::optional<QString> tool;
  // When FFMPEG_EXE names a tool that did not answer "-version" in time or
  // failed, and another was taken: one line in Chinese naming both, and why
  // the first was passed over. Otherwise empty.
  QString notice;
};

// The first working tool: FFMPEG_EXE (when present and not empty), the
// fixed candidates, then the search path (E, or "ffmpeg" only when E is not
// found there; the one path found is probed), each given PROBE_LIMIT_MS.
// When none works, the ones that did not answer in that time are tried
// again in the same order with SLOW_PROBE_LIMIT_MS. Absent when none works.
ToolSearchResult search_ffmpeg(const ToolPlaces &places = ToolPlaces::current());

// search_ffmpeg's tool alone.
std::optional<QString> resolve_ffmpeg_exe(const ToolPlaces &places = ToolPlaces::current());

// The located tool for the whole process; absent until one is found.
// Reading is safe from any thread.
std::optional<QString> ffmpeg_bin();
// Sets the tool as if found without a notice.
void set_ffmpeg_bin(const std::optional<QString> &path);

// The notice of the search that located ffmpeg_bin() (ToolSearchResult::notice),
// for the front ends to show; empty when there is nothing to say. Safe from
// any thread.
QString ffmpeg_search_notice();

// The program the jobs run: ffmpeg_bin() when set and not empty (a relative
// one made absolute from the current folder, where it was probed), else the
// bare name "ffmpeg" (looked up on the search path).
QString ffmpeg_tool_path();

// At start-up: ffmpeg_bin() takes the search result, ffmpeg_search_notice()
// its notice; when a tool is found, FFMPEG_EXE is set to it unless the
// variable is present (an empty one stays empty). Any failure leaves the tool
// unlocated. Shows nothing.
void locate_ffmpeg_at_startup(const ToolPlaces &places = ToolPlaces::current());

// Before a command: while no tool is located, search again (and set
// FFMPEG_EXE likewise); once one is located, nothing is searched. Returns
// whether a tool is located.
bool ensure_ffmpeg_located(const ToolPlaces &places = ToolPlaces::current());

// The text of the missing-tool box: eight lines joined by LF, telling the user
// where to put ffmpeg.
QString missing_ffmpeg_message(const ToolPlaces &places = ToolPlaces::current());

} // namespace avbatch
