/*
 * Makes the media, files and scripts the tests work on, and measures results by running the real
 * command-line tools. Media makers create the parent folder and go through run_ffmpeg. A tool that
 * cannot start or that fails becomes an exception, so a test stops there instead of judging a
 * missing result. The sound measurements of a file's frequency, RMS and tone level share
 * decode_audio, whose mono 44100 Hz samples their arithmetic relies on. The functions at the end
 * run code in a forked child, where a test can change mounts without affecting its own process.
 */
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>
#include <QtEndian>

#include <mutex>

#include <cmath>
#include <limits>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <sys/wait.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/mount.h>
#endif

namespace avbatch::test {

namespace {

// Returns what the tool wrote to standard output. Any other end than exit code 0 throws, with the
// tool's error output in the message.
QByteArray run_tool(const QString &program, const QStringList &args) {
  QProcess p;
  p.start(program, args);
  // -1 waits without a limit; QProcess would otherwise give up after 30 s, which a loaded machine
  // can exceed.
  if (!p.waitForStarted(-1))
    throw std::runtime_error(("cannot start " + program).toStdString());
  // A tool that reads standard input now meets its end instead of waiting for data.
  p.closeWriteChannel();
  p.waitForFinished(-1);
  QByteArray out = p.readAllStandardOutput();
  // The exit code means nothing after a crash, so the exit status is checked as well.
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    throw std::runtime_error(
        (program + " " + args.join(' ') + " failed: " + QString::fromUtf8(p.readAllStandardError()))
            .toStdString());
  return out;
}

} // namespace

TempDir::TempDir() {
  if (!dir_.isValid())
    throw std::runtime_error("cannot create a temporary folder");
}

// Only builds the path and creates nothing. QDir returns an absolute name unchanged.
QString TempDir::file(const QString &name) const {
  return QDir(dir_.path()).filePath(name);
}

// "-y" overwrites an existing output and "-nostdin" rules out questions, so a run cannot stall on
// a prompt.
void run_ffmpeg(const QStringList &args) {
  run_tool("ffmpeg", QStringList{"-y", "-hide_banner", "-loglevel", "error", "-nostdin"} + args);
}

QString speak(const QString &path, const QString &text, const QString &voice) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  run_tool("espeak-ng", {"-v", voice, "-w", path, text});
  return path;
}

QString make_video(const QString &path, const VideoSpec &spec) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  const QString secs = QString::number(spec.seconds);
  // ffmpeg applies options to the next file named, so both inputs come first, then the output
  // options, and the path last.
  QStringList args{
      "-f", "lavfi", "-i",
      QString("testsrc=size=%1x%2:rate=25:duration=%3").arg(spec.width).arg(spec.height).arg(secs)};
  if (spec.audio) {
    const QString layout = spec.channels == 1 ? "mono" : "stereo";
    args << "-f"
         << "lavfi"
         << "-i"
         << QString("sine=frequency=%1:sample_rate=%2:duration=%3")
                .arg(spec.frequency)
                .arg(spec.sample_rate)
                .arg(secs)
         << "-ac" << QString::number(spec.channels) << "-channel_layout" << layout;
    // An empty codec leaves the choice to ffmpeg, which goes by the path's extension.
    if (!spec.audio_codec.isEmpty())
      args << "-c:a" << spec.audio_codec;
  }
  args << "-c:v" << spec.video_codec;
  if (spec.video_codec == "libx264")
    args << "-preset"
         << "ultrafast";
  // The test picture is RGB; without a fixed format libx264 would keep full colour resolution,
  // which many players cannot show.
  args << "-pix_fmt"
       << "yuv420p" << path;
  run_ffmpeg(args);
  return path;
}

// Makes one small video per duration and hands out the same file afterwards, so callers must not
// change or remove it.
QString finished_video(double seconds) {
  static TempDir dir; // removed when the test program ends
  static std::mutex mutex;
  // Held while the video is made, so a second thread waits instead of finding a half-written file.
  const std::lock_guard<std::mutex> lock(mutex);
  // A duration of 1.5 gives "finished_1.5.mp4".
  const QString path = dir.file(QStringLiteral("finished_%1.mp4").arg(seconds));
  if (QFile::exists(path))
    return path;
  VideoSpec spec;
  spec.seconds = seconds;
  spec.width = 64;
  spec.height = 48;
  return make_video(path, spec);
}

QString make_tone(const QString &path, double seconds, int sample_rate, int channels,
                  int frequency) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  run_ffmpeg({"-f", "lavfi", "-i",
              QString("sine=frequency=%1:sample_rate=%2:duration=%3")
                  .arg(frequency)
                  .arg(sample_rate)
                  .arg(QString::number(seconds)),
              "-ac", QString::number(channels), path});
  return path;
}

QJsonObject probe(const QString &path) {
  const QByteArray out =
      run_tool("ffprobe", {"-v", "error", "-print_format", "json", "-show_streams", "-show_format",
                           "-show_chapters", path});
  return QJsonDocument::fromJson(out).object();
}

QList<QJsonObject> probe_streams(const QString &path, const QString &codec_type) {
  QList<QJsonObject> found;
  for (const auto &s : probe(path)["streams"].toArray())
    if (s.toObject()["codec_type"].toString() == codec_type)
      found << s.toObject();
  return found;
}

// ffprobe writes the duration as a string. Where it is missing, the conversion gives 0 and no
// error.
double probe_duration(const QString &path) {
  return probe(path)["format"].toObject()["duration"].toString().toDouble();
}

// Decodes the first audio stream to mono floats at 44100 Hz. A negative `seconds` reads to the
// end.
std::vector<float> decode_audio(const QString &path, double start, double seconds) {
  // "-ss" after the input decodes and drops everything before `start`, which is slower than
  // seeking but exact.
  QStringList args{"-v", "error", "-nostdin", "-i", path, "-ss", QString::number(start)};
  if (seconds >= 0)
    args << "-t" << QString::number(seconds);
  args << "-map"
       << "0:a:0"
       << "-ac"
       << "1"
       << "-ar"
       << "44100"
       << "-f"
       << "f32le"
       << "-";
  const QByteArray raw = run_tool("ffmpeg", args);
  // One second gives 176400 bytes and so 44100 samples.
  std::vector<float> samples(raw.size() / sizeof(float));
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = qFromLittleEndian<float>(raw.constData() + i * sizeof(float));
  return samples;
}

namespace {

double rms_of(const std::vector<float> &s) {
  // Without samples the mean below would divide by zero.
  if (s.empty())
    return 0;
  double sum = 0;
  for (const float v : s)
    sum += double(v) * v;
  return std::sqrt(sum / s.size());
}

} // namespace

// Counts the rises through zero and divides the periods between the first and the last by the time
// between them. At 441 Hz a period is 100 samples: 440 rises span 439 periods or 43900 samples,
// and 439 * 44100 / 43900 = 441.
double dominant_frequency(const QString &path, double start, double seconds) {
  const std::vector<float> s = decode_audio(path, start, seconds);
  // A crossing counts only once the signal has been clearly below zero, so
  // that coding noise around zero adds none.
  const double margin = 0.1 * rms_of(s);
  // Starts false, so a sound that begins in its positive half does not count as a rise.
  bool below = false;
  std::size_t first = 0, last = 0, crossings = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] < -margin) {
      below = true;
    } else if (below && s[i] > margin) {
      below = false;
      if (crossings++ == 0)
        first = i;
      last = i;
    }
  }
  // A period needs two rises. Silence has none and gives 0.
  if (crossings < 2)
    return 0;
  return (crossings - 1) * 44100.0 / double(last - first);
}

double rms_level(const QString &path, double start, double seconds) {
  return rms_of(decode_audio(path, start, seconds));
}

// Measures one frequency by correlating the samples with a cosine and a sine, which is a single
// bin of a Fourier transform. The result is an RMS level in dB, so a full-scale sine reads about
// -3.01.
double tone_level_db(const std::vector<float> &mono, int sample_rate, double frequency) {
  const std::size_t n = mono.size();
  // The window below divides by n - 1, which is zero for one sample.
  if (n < 2)
    return -std::numeric_limits<double>::infinity();
  const double pi = std::acos(-1.0);
  double re = 0, im = 0, weights = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // A Hann window, 0 at both ends and 1 in the middle, keeps other tones from leaking into this
    // one when the excerpt cuts them mid-period.
    const double w = 0.5 - 0.5 * std::cos(2 * pi * double(i) / double(n - 1));
    const double phase = 2 * pi * frequency * double(i) / sample_rate;
    re += w * mono[i] * std::cos(phase);
    im -= w * mono[i] * std::sin(phase);
    weights += w;
  }
  // A sine of amplitude a gives |X| = a * weights / 2; its RMS is a / sqrt(2).
  const double amplitude = 2 * std::hypot(re, im) / weights;
  return 20 * std::log10(amplitude / std::sqrt(2.0));
}

double tone_level_db(const QString &path, double start, double seconds, double frequency) {
  // 44100 is the rate decode_audio resamples to; the two have to change together.
  return tone_level_db(decode_audio(path, start, seconds), 44100, frequency);
}

LoudnessReading ffmpeg_loudness(const QString &path, int stream) {
  QProcess p;
  // Does not use run_ffmpeg, because the ebur128 filter reports on the error output at a log level
  // that "-loglevel error" would hide.
  p.start("ffmpeg", {"-hide_banner", "-nostats", "-nostdin", "-i", path, "-map",
                     QString("0:a:%1").arg(stream), "-af", "ebur128=peak=true", "-f", "null", "-"});
  if (!p.waitForStarted(-1) || !p.waitForFinished(-1) || p.exitCode() != 0)
    throw std::runtime_error(("ffmpeg cannot measure " + path).toStdString());
  const QString text = QString::fromUtf8(p.readAllStandardError());
  // The filter also logs running "I:" values during the measurement, so only the text from the
  // final summary on is searched.
  const QString summary = text.mid(text.lastIndexOf("Summary:"));
  static const QRegularExpression integrated(R"(I:\s+(\S+) LUFS)");
  static const QRegularExpression true_peak(R"(True peak:\s+Peak:\s+(\S+) dBFS)");
  const QRegularExpressionMatch i = integrated.match(summary);
  const QRegularExpressionMatch tp = true_peak.match(summary);
  if (!i.hasMatch() || !tp.hasMatch())
    throw std::runtime_error(("no loudness summary for " + path + ":\n" + text).toStdString());
  auto number = [](const QString &t) {
    return t == "-inf" ? -std::numeric_limits<double>::infinity() : t.toDouble();
  };
  return {number(i.captured(1)), number(tp.captured(1))};
}

QString make_sound(const QString &path, const QString &expression, double seconds, int channels) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  // One expression per channel: an upmix would lower each channel's level.
  QStringList per_channel;
  for (int c = 0; c < channels; ++c)
    per_channel << expression;
  // The quotes keep commas inside an expression from ending the filter. Two channels of "e" become
  // exprs='e|e'.
  run_ffmpeg({"-f", "lavfi", "-i",
              QString("aevalsrc=exprs='%1':sample_rate=44100:duration=%2")
                  .arg(per_channel.join('|'), QString::number(seconds)),
              path});
  return path;
}

// Has to run before the first QSettings object is made, since a new path does not reach existing
// ones.
void use_private_settings() {
  static const TempDir dir; // removed when the process ends
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
}

// Reads the first audio stream's own duration, which can differ from the container's that
// probe_duration gives.
double probe_audio_duration(const QString &path) {
  const QList<QJsonObject> streams = probe_streams(path, "audio");
  if (streams.isEmpty())
    throw std::runtime_error(("no audio stream in " + path).toStdString());
  return streams.front()["duration"].toString().toDouble();
}

void write_file(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
    throw std::runtime_error(("cannot write " + path).toStdString());
}

// Hidden entries are included, so a leftover dot file is noticed. A missing folder gives an empty
// list.
QStringList folder_entries(const QString &dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QStringList files_below(const QString &dir) {
  QStringList files;
  QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext())
    files << QDir(dir).relativeFilePath(it.next());
  // The iterator promises no order, so the list is sorted to make comparisons stable. Hidden files
  // are not in it.
  files.sort();
  return files;
}

QStringList read_lines(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

QString write_script(const QString &path, const QString &body) {
  // The file is closed when this returns; Linux refuses to execute a file that is still open for
  // writing.
  write_file(path, ("#!/bin/sh\n" + body + "\n").toUtf8());
  QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup |
                                  QFile::ExeOther);
  return path;
}

bool wait_until(const std::function<bool()> &pred, int timeout_ms) {
  QElapsedTimer clock;
  clock.start();
  // The condition is tested before the clock, so one that already holds succeeds even with a limit
  // of 0.
  while (!pred()) {
    if (clock.elapsed() > timeout_ms)
      return false;
    // Queued signals and timers of this thread are delivered here; a condition that depends on
    // them would never come true by sleeping alone.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

bool process_ended(qint64 pid) {
  QFile stat(QString("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly))
    return true;
  const QByteArray text = stat.readAll();
  // The command name stands in parentheses and may contain spaces and ")" itself, so the state is
  // looked for after the last one.
  const qsizetype close = text.lastIndexOf(')');
  // An empty read means the process went away after the file was opened.
  if (close < 0)
    return true;
  const QByteArray state = text.mid(close + 2, 1);
  // A zombie still has its entry in /proc but runs no more, so it counts as ended.
  return state == "Z" || state == "X";
}

// Input arguments for 2 s of a tone at a tenth of its volume followed by 6 s of loud noise, 8 s in
// all. The caller adds the output.
QStringList quiet_then_loud_input() {
  return {"-f",
          "lavfi",
          "-i",
          "sine=frequency=440:sample_rate=44100:duration=2",
          "-f",
          "lavfi",
          "-i",
          "anoisesrc=duration=6:sample_rate=44100:amplitude=0.8",
          "-filter_complex",
          "[0]volume=0.1[a];[a][1]concat=n=2:v=0:a=1"};
}

// Runs both functions in a forked child and brings back one text through a pipe. Its first byte is
// "S" when setup gave a reason not to run, or "R" for the body's answer.
ChildOutcome run_in_child(const std::function<QString()> &setup,
                          const std::function<QString()> &body) {
#ifdef Q_OS_UNIX
  int fds[2];
  if (::pipe(fds) != 0)
    throw std::runtime_error("cannot make a pipe");
  const pid_t pid = ::fork();
  if (pid < 0)
    throw std::runtime_error("cannot fork");
  // The child leaves by _exit, so it does not run the destructors of static objects copied from
  // the parent, which would remove temporary folders still in use there.
  if (pid == 0) {
    ::close(fds[0]);
    QByteArray answer;
    try {
      const QString why_not = setup();
      if (!why_not.isEmpty())
        answer = "S" + why_not.toUtf8();
      else
        answer = "R" + body().toUtf8();
    } catch (const std::exception &e) {
      // An exception from either function comes back as if it were the body's answer.
      answer = QByteArray("R") + e.what();
    }
    const char *at = answer.constData();
    // A write to a pipe may take only part of the data, so the rest is sent again from where it
    // stopped.
    for (qsizetype left = answer.size(); left > 0;) {
      const ssize_t n = ::write(fds[1], at, std::size_t(left));
      if (n <= 0)
        break;
      at += n;
      left -= n;
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  QByteArray answer;
  char block[4096];
  // Ends when the last write end is closed, which is why the parent closes its own first. Reading
  // comes before waitpid, because a child with more to say than the pipe holds would block
  // forever.
  for (ssize_t n; (n = ::read(fds[0], block, sizeof block)) > 0;)
    answer.append(block, n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Even an empty text carries its marker byte, so no bytes at all mean that the child died early.
  if (answer.isEmpty())
    throw std::runtime_error("the child process gave no answer");
  return {answer[0] == 'S', QString::fromUtf8(answer.mid(1))};
#else
  (void)setup;
  (void)body;
  return {true, "needs fork()"};
#endif
}

// Meant as the setup step of run_in_child, because it changes the mounts of the process that calls
// it. Returns an empty text on success, otherwise the reason to skip.
QString mount_small_disk_in_child(const QString &folder, int kib) {
#ifdef Q_OS_LINUX
  const QByteArray options = "size=" + QByteArray::number(kib) + "k";
  // The order matters: a private namespace comes first, then propagation is turned off, and only
  // then is the disk mounted. A failure stops the chain, so the mount cannot reach the rest of the
  // system.
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0)
    return QStringLiteral("cannot mount a small file system here (needs the rights "
                          "to make a mount namespace)");
  return QString();
#else
  (void)folder;
  (void)kib;
  return QStringLiteral("needs Linux mount namespaces");
#endif
}

} // namespace avbatch::test
