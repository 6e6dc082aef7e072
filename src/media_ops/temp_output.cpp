#include "media_ops/temp_output.h"

#include "media_files/extensions.h"
#include "media_files/new_file.h"
#include "media_files/no_replace_rename.h"
#include "media_files/output_paths.h"
#include "media_files/path_intake.h"
#include "media_files/temp_names.h"
#include "media_ops/name_length.h"
#include "media_ops/result_mark.h"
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
    // Two runs of one batch at once: the first to claim a name makes it.
    const MediaPath wanted = finished.search.wanted;
    const QString claim = wanted.with_name(claim_file_name(wanted.name())).qt_text();
    try {
      safe_mkdir(wanted.parent()); // as the job would next
    } catch (const std::exception &) {
      // The job fails on it with its own words.
    }
    target.claim = HeldClaim::take(claim);
    // A claim file that could not be made (no folder yet, no permission) is
    // nobody's: the job goes on, and fails on its own if it must.
    if (!target.claim && QFileInfo::exists(claim))
      return JobResult::skipped(SkipReason::BeingMade, skipped_being_made_text(wanted));
    if (const std::optional<MediaPath> found =
            finished.lookup->find(target.fingerprint, target.path, finished.search))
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
    if (tries == 0)
      sweep_stale_temporaries(path_.parent().qt_text());
    // Registered only once it is ours: a name found taken is someone
    // else's file, never to be removed on the way out.
    const NewFileOutcome made = create_new_file(path_.qt_text());
    if (made == NewFileOutcome::Taken)
      continue;
    if (made == NewFileOutcome::Created) {
      lock_ = FileLock::take(path_.qt_text(), false);
      // Removed before it was locked, by another run's sweep: a new name.
      // Still there but not locked (a file system without locks): ours all
      // the same.
      if (!lock_ && !QFileInfo::exists(path_.qt_text()))
        continue;
    }
    pending_ = std::make_unique<PendingFile>(path_.qt_text());
    return;
  }
  throw std::runtime_error(QStringLiteral("无法创建临时文件：文件夹 %1 中的临时文件名都已被占用")
                               .arg(path_.parent().text())
                               .toStdString());
}

NewTempFile::~NewTempFile() {
  const QFileInfo info(path_.qt_text());
  if (info.isFile() && !info.isSymLink() && info.size() == 0)
    QFile::remove(path_.qt_text());
  else if (lock_ && lock_->still_at(path_.qt_text()))
    keep_until_exit(std::move(*lock_));
}

TempOutput::TempOutput(OutputTarget target)
    : target_(std::move(target)),
      file_([this] { return target_.path.with_name(new_temp_name(target_.path)); }) {}

TempOutput::~TempOutput() {
  if (!committed_)
    QFile::remove(temp_.qt_text());
}

bool TempOutput::replaces_own_result() {
  if (target_.if_exists != ExistingOutput::ReplaceOwnResult || target_.fingerprint.isEmpty() ||
      !is_finished_result(target_.path, target_.fingerprint))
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

  // Unsealed when the mark cannot be written: the file is whole, only a
  // later run will not know it for this job's.
  if (!target_.fingerprint.isEmpty())
    seal_result(temp_, target_.fingerprint);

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
