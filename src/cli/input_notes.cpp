/*
 * Words the messages about inputs and videos that will not be processed. unusable_inputs takes
 * each input through existence, kind and extension in that order and stops at the first that
 * fails, so an input gets at most one note. The left_out functions do the same for videos without
 * an audio file, either as one warning with a count or as one plan line per video.
 */
#include "cli/input_notes.h"

#include "cli/cli_plan.h"

#include "media_files/extensions.h"
#include "media_files/path_intake.h"
#include "media_files/path_limit.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace avbatch::cli {

namespace {

// Whether the folder walk finds a wanted file anywhere below `folder`, or
// something that might be one but lies too deep for the system to look at.
bool holds_any(const MediaPath &folder, const PathFilter &wanted) {
  WalkScope scope;
  // The walk fills `scope`, and || evaluates its left side first, so too_long() is read only after
  // the walk has run.
  return !walk_files(folder, wanted, &scope).isEmpty() || !scope.too_long().isEmpty();
}

} // namespace

QStringList unusable_inputs(const QStringList &inputs, bool videos) {
  const PathFilter wanted = videos ? PathFilter(is_video) : PathFilter(is_audio);
  const QString kind = videos ? QStringLiteral("视频文件") : QStringLiteral("音频文件");
  QStringList notes;
  for (const QString &text : inputs) {
    const std::optional<MediaPath> p = path_from_input(text);
    if (!p)
      continue;
    const QFileInfo info(p->qt_text());
    if (!info.exists()) {
      // exists() is false for an over-long path too, so the limit is tested here to tell it from a
      // missing one.
      if (exceeds_path_limit(*p))
        notes << QStringLiteral("路径过长（超出系统允许的长度），已忽略：%1").arg(text);
      continue; // else told as missing
    }
    if (info.isDir()) {
      if (!holds_any(*p, wanted))
        notes << QStringLiteral("文件夹中没有%1，已忽略：%2").arg(kind, text);
    } else if (!info.isFile()) {
      // Tested before the extension, so a pipe named "a.mp4" is reported as a pipe rather than
      // taken for a video.
      notes << QStringLiteral("不是普通文件（管道、设备等），已忽略：%1").arg(text);
    } else if (!wanted(*p)) {
      notes << QStringLiteral("不是%1（扩展名不符），已忽略：%2").arg(kind, text);
    }
  }
  return notes;
}

bool too_long_input(const QString &text) {
  const std::optional<MediaPath> p = path_from_input(text);
  return p && exceeds_path_limit(*p);
}

QString left_out_warning(int count) {
  return QStringLiteral("音频文件比视频少，按顺序配对后有 %1 个视频没有配到音频，不会处理；"
                        "加 --cycle（循环）或 --random（随机）可让每个视频都配到音频")
      .arg(count);
}

QString left_out_warning(int count, PairingRule rule) {
  switch (rule) {
  case PairingRule::ByName:
    return QStringLiteral("按文件名配对后有 %1 个视频没有同名的音频文件（未配对），不会处理")
        .arg(count);
  case PairingRule::Table:
    return QStringLiteral("配对表中没有列出 %1 个给出的视频（未配对），不会处理").arg(count);
  case PairingRule::InOrder:
  case PairingRule::Random:
  case PairingRule::Cyclic:
    break;
  }
  return left_out_warning(count);
}

QString left_out_plan_line(const MediaPath &video, bool json) {
  if (json) {
    // Compact output keeps the object on one line, and JSON does its own escaping; the text form
    // below needs plan_field for that. The path stands here as it is held, while the text form
    // makes it absolute.
    const QJsonObject o{{"source", video.text()}, {"left_out", true}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
  }
  return QStringLiteral("-\t%1\t未处理：没有配到音频").arg(plan_field(video.absolute().text()));
}

} // namespace avbatch::cli
