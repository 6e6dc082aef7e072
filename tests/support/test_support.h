#pragma once

// Fixtures shared by every test folder: temporary folders, small media made
// on the spot by the real ffmpeg, a probe of what a file holds, and tiny
// executable scripts that stand in for outside tools.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <ostream>
#include <vector>

// Texts in failure messages as text rather than as raw bytes.
inline void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}

namespace avbatch::test {

// A fresh temporary folder, removed with the object.
class TempDir {
public:
  TempDir();
  QString path() const { return dir_.path(); }
  // path() joined with a relative name.
  QString file(const QString &name) const;

private:
  QTemporaryDir dir_;
};

// Runs the real ffmpeg (from the search path) with -y -hide_banner
// -loglevel error and the given arguments; throws std::runtime_error with
// its error text when it fails.
void run_ffmpeg(const QStringList &args);

// Writes `text` spoken by espeak-ng with `voice` ("en", "cmn", ...) to a
// WAV file at path (mono, 22050 Hz): real speech, with its syllables, pauses
// and sharp consonants. Returns path.
QString speak(const QString &path, const QString &text, const QString &voice = "en");

struct VideoSpec {
  double seconds = 2.0;
  bool audio = true; // a sine tone as the audio track
  int channels = 2;  // of the audio track
  int sample_rate = 44100;
  QString audio_codec; // empty: the container's default (aac for .mp4)
  int frequency = 440; // of the sine tone, in Hz
  QString video_codec = "libx264";
  int width = 320;
  int height = 240;
};

// Both makers create the file's folder when it is missing.

// Writes a small test video (testsrc picture, H.264 unless told otherwise)
// at path; the container follows the extension. Returns path.
QString make_video(const QString &path, const VideoSpec &spec = {});

// A small real MP4 with a picture and sound of `seconds`, made once per test
// program and length and kept until it ends: what a stand-in for ffmpeg
// leaves at its output when it succeeds, since the video jobs look at what
// the tool wrote and measure it against their source.
QString finished_video(double seconds = 0.5);

// Writes a sine tone of the given length to path; the format follows the
// extension. Returns path.
QString make_tone(const QString &path, double seconds, int sample_rate = 44100, int channels = 2,
                  int frequency = 440);

// ffprobe's view of a file: {"streams": [...], "format": {...}}. Throws when
// ffprobe cannot read it.
QJsonObject probe(const QString &path);

// The streams of one kind ("audio", "video") that probe() reports.
QList<QJsonObject> probe_streams(const QString &path, const QString &codec_type);

// Duration in seconds of the file as ffprobe reports it (format section).
double probe_duration(const QString &path);

// The first audio stream of a media file from `start` seconds on, for
// `seconds` (to its end when negative), decoded by ffmpeg to mono float
// samples at 44100 Hz.
std::vector<float> decode_audio(const QString &path, double start, double seconds);

// The pitch heard in that stretch of a file's audio, in Hz, counted from the
// rising zero crossings of the signal (so meant for a single tone); 0 when
// it holds fewer than two.
double dominant_frequency(const QString &path, double start, double seconds);

// The root mean square of that stretch of a file's audio, full scale 1.0
// (a sine of amplitude a gives a / sqrt(2)); 0 when it is empty.
double rms_level(const QString &path, double start, double seconds);

// The level in dBFS (RMS) of the component at `frequency` of mono samples at
// that rate: a single-bin Fourier transform under a Hann window, which hears
// a band a few hertz wide, so two tones far apart are measured apart.
// Minus infinity when that band is silent.
double tone_level_db(const std::vector<float> &mono, int sample_rate, double frequency);

// The same of that stretch of a file's audio (see decode_audio).
double tone_level_db(const QString &path, double start, double seconds, double frequency);

// What the real ffmpeg's ebur128 filter (with peak=true) reports of a file's
// first audio stream: integrated loudness in LUFS and true peak in dBTP.
struct LoudnessReading {
  double integrated_lufs = 0;
  double true_peak_dbtp = 0;
};
// Of audio stream `stream` (counted among the audio streams from 0).
LoudnessReading ffmpeg_loudness(const QString &path, int stream = 0);

// Writes `seconds` of the sound an aevalsrc expression gives (one expression
// for every channel) at 44100 Hz to path; the format follows the extension.
QString make_sound(const QString &path, const QString &expression, double seconds,
                   int channels = 2);

// Points the user settings of this process (QSettings, where the window
// remembers its sound options) at a new empty folder of its own, so that no
// test reads or writes the user's settings or another test process's.
void use_private_settings();

// Duration in seconds of the file's first audio stream as ffprobe reports it.
double probe_audio_duration(const QString &path);

void write_file(const QString &path, const QByteArray &bytes);

// The names in a folder, hidden ones included, sorted by name.
QStringList folder_entries(const QString &dir);

// The files below `dir` at any depth (hidden ones aside), relative to it,
// sorted.
QStringList files_below(const QString &dir);

// The non-empty lines of a UTF-8 text file; empty when it cannot be read.
QStringList read_lines(const QString &path);

// Writes a POSIX shell script and makes it executable; used as a fake tool.
QString write_script(const QString &path, const QString &body);

// Runs this thread's events until pred() holds or timeout_ms has passed;
// returns pred(). The time only bounds a wait for something that must
// happen: no test measures it.
bool wait_until(const std::function<bool()> &pred, int timeout_ms = 120000);

// Whether process `pid` has ended: gone, or a zombie nobody has reaped yet
// (read from Linux's /proc).
bool process_ended(qint64 pid);

// ffmpeg input arguments for 8 s of sound: 2 s of a quiet tone, then 6 s of
// loud noise. A VBR encoder spends few bits on the start, so a length
// guessed from the first frames' bitrate comes out far too long.
QStringList quiet_then_loud_input();

// What a check run in a child process of its own gave.
struct ChildOutcome {
  bool skipped = false; // setup could not be made; text says why
  QString text;
};

// Forks a child process that runs setup and then, when setup returns an
// empty text, body; the child's own changes (its user, its mounts) end with
// it. A failure thrown by body gives its message as the text. POSIX only;
// elsewhere the outcome is skipped.
ChildOutcome run_in_child(const std::function<QString()> &setup,
                          const std::function<QString()> &body);

// For the setup of run_in_child: mounts a file system of `kib` KiB on the
// folder `folder`, seen only by the child (a mount namespace of its own).
// Gives an empty text, or why it cannot be done here (no Linux, no rights).
QString mount_small_disk_in_child(const QString &folder, int kib);

} // namespace avbatch::test
