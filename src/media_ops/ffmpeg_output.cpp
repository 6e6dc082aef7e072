#include "media_ops/ffmpeg_output.h"

#include "media_files/output_paths.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <stdexcept>

namespace avbatch {

namespace {

QString new_temp_name(const MediaPath &out_path) {
  const QString marker = QUuid::createUuid().toString(QUuid::Id128).left(12);
  return out_path.stem() + QStringLiteral(".part-") + marker + QStringLiteral(".mp4");
}

// Something stands under that name, a dangling link too.
bool occupied(const MediaPath &p) {
  const QFileInfo info(p.qt_text());
  return info.exists() || info.isSymLink();
}

} // namespace

TempOutput::TempOutput(const MediaPath &out_path, OutputClaims *claims)
    : out_(out_path), claims_(claims) {
  do {
    temp_ = out_path.with_name(new_temp_name(out_path));
  } while (QFileInfo::exists(temp_.qt_text()));
  pending_ = std::make_unique<PendingFile>(temp_.qt_text());
}

TempOutput::~TempOutput() {
  if (!committed_)
    QFile::remove(temp_.qt_text());
}

MediaPath TempOutput::commit() {
  if (!QFileInfo(temp_.qt_text()).isFile())
    throw std::runtime_error(
        QStringLiteral("FFmpeg 未生成输出文件：%1").arg(out_.text()).toStdString());
  // QFile::rename never replaces an existing file, but onto a dangling link
  // it falls back to copying through the link, wherever that points: a link
  // under the name counts as taken before the rename is tried.
  MediaPath target = out_;
  if (occupied(target) || !QFile::rename(temp_.qt_text(), target.qt_text())) {
    if (!occupied(target))
      throw std::runtime_error(
          QStringLiteral("无法将临时文件改名为输出文件：%1").arg(target.text()).toStdString());
    target = _unique_path(out_, claims_);
    if (!QFile::rename(temp_.qt_text(), target.qt_text()))
      throw std::runtime_error(
          QStringLiteral("无法将临时文件改名为输出文件：%1").arg(target.text()).toStdString());
  }
  committed_ = true;
  return target;
}

} // namespace avbatch
