#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <stdexcept>

namespace avbatch::test {

namespace {

QByteArray run_tool(const QString &program, const QStringList &args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForStarted(-1))
    throw std::runtime_error(("cannot start " + program).toStdString());
  p.closeWriteChannel();
  p.waitForFinished(-1);
  QByteArray out = p.readAllStandardOutput();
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

QString TempDir::file(const QString &name) const {
  return QDir(dir_.path()).filePath(name);
}

void run_ffmpeg(const QStringList &args) {
  run_tool("ffmpeg", QStringList{"-y", "-hide_banner", "-loglevel", "error", "-nostdin"} + args);
}

QString make_video(const QString &path, const VideoSpec &spec) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  const QString secs = QString::number(spec.seconds);
  QStringList args{
      "-f", "lavfi", "-i",
      QString("testsrc=size=%1x%2:rate=25:duration=%3").arg(spec.width).arg(spec.height).arg(secs)};
  if (spec.audio) {
    const QString layout = spec.channels == 1 ? "mono" : "stereo";
    args << "-f"
         << "lavfi"
         << "-i"
         << QString("sine=frequency=440:sample_rate=%1:duration=%2").arg(spec.sample_rate).arg(secs)
         << "-ac" << QString::number(spec.channels) << "-channel_layout" << layout;
    if (!spec.audio_codec.isEmpty())
      args << "-c:a" << spec.audio_codec;
  }
  args << "-c:v"
       << "libx264"
       << "-preset"
       << "ultrafast"
       << "-pix_fmt"
       << "yuv420p" << path;
  run_ffmpeg(args);
  return path;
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
  const QByteArray out = run_tool(
      "ffprobe", {"-v", "error", "-print_format", "json", "-show_streams", "-show_format", path});
  return QJsonDocument::fromJson(out).object();
}

QList<QJsonObject> probe_streams(const QString &path, const QString &codec_type) {
  QList<QJsonObject> found;
  for (const auto &s : probe(path)["streams"].toArray())
    if (s.toObject()["codec_type"].toString() == codec_type)
      found << s.toObject();
  return found;
}

double probe_duration(const QString &path) {
  return probe(path)["format"].toObject()["duration"].toString().toDouble();
}

void write_file(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
    throw std::runtime_error(("cannot write " + path).toStdString());
}

QStringList folder_entries(const QString &dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QStringList read_lines(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

QString write_script(const QString &path, const QString &body) {
  write_file(path, ("#!/bin/sh\n" + body + "\n").toUtf8());
  QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup |
                                  QFile::ExeOther);
  return path;
}

} // namespace avbatch::test
