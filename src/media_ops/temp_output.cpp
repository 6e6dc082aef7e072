#include "media_ops/temp_output.h"

#include "media_files/extensions.h"
#include "media_files/new_file.h"
#include "media_files/no_replace_rename.h"
#include "media_files/output_paths.h"
#include "media_files/temp_names.h"
#include "media_ops/name_length.h"
#include "media_ops/tool_texts.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace avbatch {

namespace {

QString new_temp_name(const MediaPath &out_path) {
  return temp_output_file_name(QUuid::createUuid().toString(QUuid::Id128).left(12),
                               out_path.extension());
}

[[noreturn]] void move_failed(const MediaPath &target, const QString &reason) {
  throw std::runtime_error(QStringLiteral("无法将临时文件改名为输出文件：%1（%2）")
                               .arg(target.text(), reason)
                               .toStdString());
}

} // namespace

std::optional<JobResult> skip_at_start(const MediaPath &source, OutputTarget &target) {
  if (target.if_exists == ExistingOutput::SkipFinished && target.finished) {
    const FinishedTarget &finished = *target.finished;
    if (const std::optional<MediaPath> found =
            finished.lookup->find(source, target.path, finished.search))
      return JobResult::skipped_finished(*found, skipped_finished_text(*found));
    target.if_exists = finished.otherwise;
  }
  if (target.if_exists == ExistingOutput::Skip && name_taken_on_disk(target.path))
    return JobResult::skipped(SkipReason::OutputTaken, skipped_taken_text(source, target.path));
  return std::nullopt;
}

void ensure_name_fits(const MediaPath &p) {
  constexpr int limit = 255;
  const NameLength length = name_length(p.name());
  const QString unit =
      length.unit == NameUnit::Characters ? QStringLiteral("个字符") : QStringLiteral("字节");
  if (length.count > limit)
    throw std::runtime_error(
        QStringLiteral("输出文件名过长（%1 %2，文件系统最多允许 %3 %2），无法写入：%4")
            .arg(length.count)
            .arg(unit)
            .arg(limit)
            .arg(p.name())
            .toStdString());
}

QString tool_file_arg(const MediaPath &p) {
  return p.absolute().text();
}

QStringList tool_input_args(const QString &file) {
  return {QStringLiteral("-protocol_whitelist"),
          media_protocols(),
          QStringLiteral("-format_whitelist"),
          media_demuxers(),
          QStringLiteral("-i"),
          file};
}

NewTempFile::NewTempFile(const std::function<MediaPath()> &next_name) {
  for (int tries = 0; tries < 1000; ++tries) {
    path_ = next_name();
    // Registered only once it is ours: a name found taken is someone
    // else's file, never to be removed on the way out.
    if (create_new_file(path_.qt_text()) != NewFileOutcome::Taken) {
      pending_ = std::make_unique<PendingFile>(path_.qt_text());
      return;
    }
  }
  throw std::runtime_error(QStringLiteral("无法创建临时文件：文件夹 %1 中的临时文件名都已被占用")
                               .arg(path_.parent().text())
                               .toStdString());
}

NewTempFile::~NewTempFile() {
  const QFileInfo info(path_.qt_text());
  if (info.isFile() && !info.isSymLink() && info.size() == 0)
    QFile::remove(path_.qt_text());
}

TempOutput::TempOutput(OutputTarget target)
    : target_(std::move(target)),
      file_([this] { return target_.path.with_name(new_temp_name(target_.path)); }) {}

TempOutput::~TempOutput() {
  if (!committed_)
    QFile::remove(temp_.qt_text());
}

bool TempOutput::replaces_own_result() {
  if (target_.if_exists != ExistingOutput::ReplaceOwnResult || !target_.own_result ||
      !target_.own_result(target_.path))
    return false;
  // Between the look and the rename another program could put a file there;
  // the look comes as late as it can. A rename replaces the file under the
  // name itself and never writes through a link.
  std::error_code error;
  std::filesystem::rename(QFileInfo(temp_.qt_text()).filesystemFilePath(),
                          QFileInfo(target_.path.qt_text()).filesystemFilePath(), error);
  if (error)
    move_failed(target_.path, QString::fromLocal8Bit(error.message()));
  return true;
}

std::optional<MediaPath> TempOutput::commit() {
  // The file was made empty for the writer: still empty, nothing was written.
  if (const QFileInfo written(temp_.qt_text()); !written.isFile() || written.size() == 0)
    throw std::runtime_error(
        QStringLiteral("未生成输出文件：%1").arg(target_.path.text()).toStdString());

  MediaPath target = target_.path;
  // Each round either moves the file or finds a name taken by someone else
  // since the last look; a bounded number of rounds keeps a folder that
  // fills as fast as we look from holding the job for ever.
  for (int round = 0; round < 100; ++round) {
    QString reason;
    switch (rename_no_replace(temp_.qt_text(), target.qt_text(), &reason)) {
    case RenameOutcome::Done:
      committed_ = true;
      return target;
    case RenameOutcome::Failed:
      move_failed(target, reason);
    case RenameOutcome::Taken:
      if (target_.if_exists == ExistingOutput::Skip) {
        QFile::remove(temp_.qt_text());
        return std::nullopt;
      }
      if (target == target_.path && replaces_own_result()) {
        committed_ = true;
        return target;
      }
      target = first_free_path(target_.path, target_.claims.get());
      break;
    }
  }
  move_failed(target, QStringLiteral("名称一再被占用"));
}

} // namespace avbatch
