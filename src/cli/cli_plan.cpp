/*
 * Turns parsed options into a plan of jobs. make_plan settles the inputs first, then the output
 * folder, since the folder walks need to know which folder to skip; list_rows expands folders into
 * rows, which are collected into videos and handed to the planner of the chosen command. One
 * WalkScope serves both the video and the audio walk and gathers the names they pass over. A
 * failure returns early with the plan's error set, and otherwise the positions this run takes are
 * picked last. plan_field and plan_line write a planned job as one line of text.
 */
#include "cli/cli_plan.h"

#include "batch/command_plans.h"
#include "batch/out_dir_suggestion.h"
#include "batch/pairing.h"
#include "batch/settings.h"
#include "cli/input_notes.h"
#include "media_files/extensions.h"
#include "media_files/natural_order.h"
#include "media_files/path_intake.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <random>

namespace avbatch::cli {

QStringList list_rows(const QStringList &inputs, bool videos, WalkScope &scope,
                      QList<QStringList> *subfolders) {
  const PathFilter filt = videos ? PathFilter(is_video) : PathFilter(is_audio);
  QStringList rows;
  for (const QString &text : inputs) {
    const std::optional<MediaPath> p = path_from_input(text);
    if (p && QFileInfo(p->qt_text()).isDir()) {
      for (const MediaPath &f : sorted_by_name(walk_files(*p, filt, &scope))) {
        rows << f.text();
        // Appended together with its row, so that entry i of both lists speaks of the same file;
        // collect_videos receives the two side by side.
        if (subfolders)
          subfolders->append(subfolder_below(*p, f));
      }
    } else if (p && unreadable_name(p->text())) {
      // Neither a row nor a subfolder entry is added here, which keeps the two lists equally long.
      scope.add_unreadable(p->text());
    } else {
      // Also reached by a text that gives no path at all, since `p` is empty then.
      rows << text;
      if (subfolders)
        subfolders->append(QStringList());
    }
  }
  return rows;
}

QStringList missing_inputs(const QStringList &inputs) {
  QStringList missing;
  // Each input is parsed on its own, so that an empty result speaks of that input alone. The two
  // other tests keep back inputs that are reported elsewhere, so none is told twice.
  for (const QString &text : inputs)
    if (parse_drop_paths({text}).isEmpty() && !unreadable_name(text) && !too_long_input(text))
      missing << text;
  return missing;
}

QString output_folder(const CliOptions &o) {
  if (o.out_dir)
    return *o.out_dir;
  const QList<MediaPath> existing = parse_drop_paths(o.inputs);
  // Without an existing input there is no video either, and nothing runs.
  return existing.isEmpty() ? QString() : suggested_out_dir(existing.first());
}

CliPlan make_plan(const CliOptions &given) {
  CliPlan plan;
  // A pairing table is read whole before anything else: a bad row stops
  // the command, and without inputs its videos are the inputs.
  std::optional<PairTable> table;
  // A copy, because the table's videos may become the inputs below while the caller's options stay
  // as given.
  CliOptions o = given;
  if (o.command == Command::Replace && !o.pairs_file.isEmpty()) {
    ReadPairTable read = read_pair_table(MediaPath(o.pairs_file));
    if (!read.error.isEmpty()) {
      plan.error = read.error;
      return plan;
    }
    table = std::move(read.table);
    if (o.inputs.isEmpty())
      for (const TablePair &row : table->pairs)
        o.inputs << row.video.text();
  }
  // Comes after the table has filled in the inputs: without -o the suggestion is made from the
  // first of them that exists, which may be a video named only in the table.
  const QString out_dir = output_folder(o);
  // With a folder to skip, files written there by an earlier run are not picked up as new inputs
  // when it lies inside an input folder. An empty text gives no folder to skip.
  WalkScope scope(out_dir.isEmpty() ? std::nullopt : std::optional(read_out_dir(out_dir)));
  // With the tree kept, where each video lay below its input folder.
  OutputSubfolders tree;
  QList<QStringList> row_subfolders;
  const QStringList rows =
      list_rows(o.inputs, true, scope, o.keep_tree ? &row_subfolders : nullptr);
  // Without --keep-tree `tree` stays empty, yet it is passed to the planners either way.
  const QList<MediaPath> videos =
      o.keep_tree ? collect_videos(rows, row_subfolders, read_out_dir(out_dir), tree)
                  : collect_videos(rows, read_out_dir(out_dir));
  // Copied before the check for no videos, so that a plan that ends in an error still tells which
  // names were passed over.
  plan.unreadable = scope.unreadable();
  plan.too_long = scope.too_long();
  if (videos.isEmpty()) {
    plan.error = QStringLiteral("输入中没有找到视频文件（扩展名 .mp4 .mkv .mov .avi .m4v .wmv "
                                ".flv .webm）");
    return plan;
  }
  // Each machine of a sharded run plans the whole batch and takes its part of it. Names that
  // depended on what already lies on one machine's disk could differ between the shares, so the
  // disk is not consulted then.
  const DiskCheck disk = o.shard ? DiskCheck::AsIfEmpty : DiskCheck::Look;
  const FinishedOutputs finished = o.skip_existing ? FinishedOutputs::Skip : FinishedOutputs::Redo;
  switch (o.command) {
  case Command::Extract:
    plan.jobs = plan_extract_command(videos,
                                     {.out_dir = out_dir,
                                      .format = o.format,
                                      .bitrate = o.bitrate,
                                      .sample_rate = o.sample_rate,
                                      .loudness_lufs = o.sound.loudness_lufs,
                                      .measure_loudness = o.json,
                                      .finished = finished,
                                      .keep_location = o.keep_location,
                                      .keep_dates = o.keep_dates,
                                      .all_tracks = o.all_tracks},
                                     disk, tree);
    break;
  case Command::Run: // reads a plan file instead (read_plan)
    break;
  case Command::Mute:
    plan.jobs = plan_mute_command(videos, {out_dir, o.mode, finished, o.keep_dates}, disk, tree);
    break;
  case Command::Normalize:
    plan.jobs = plan_normalize_command(
        videos,
        {.out_dir = out_dir,
         .mode = o.mode,
         .loudness_lufs = o.sound.loudness_lufs.value_or(DEFAULT_NORMALIZE_LUFS),
         .measure_loudness = o.json,
         .finished = finished,
         .keep_dates = o.keep_dates},
        disk, tree);
    break;
  case Command::Replace: {
    const QList<MediaPath> audios =
        collect_audios(list_rows(o.audios, false, scope), read_out_dir(out_dir));
    // Read again because the audio walk has just noted its own names in the same scope.
    plan.unreadable = scope.unreadable();
    plan.too_long = scope.too_long();
    // With a table an empty audio list is no error, as --audio is not needed then.
    if (audios.isEmpty() && !table) {
      plan.error = QStringLiteral("--audio 中没有找到音频文件（扩展名 .mp3 .wav .m4a .aac .flac "
                                  ".ogg .opus .wma）");
      return plan;
    }
    const ReplaceSettings settings{.out_dir = out_dir,
                                   .fade_out_sec = o.fade_out_sec,
                                   .mode = o.mode,
                                   .random = o.random,
                                   .cyclic = o.cycle,
                                   .by_name = o.by_name,
                                   .table = table,
                                   .sound = o.sound,
                                   .measure_loudness = o.json,
                                   .finished = finished,
                                   .keep_dates = o.keep_dates,
                                   .added_track = o.added_track};
    if (o.seed) {
      // The standard fixes the sequence of mt19937_64, so the same seed draws the same numbers on
      // every machine. A new generator per plan means earlier draws cannot shift them.
      std::mt19937_64 rng(*o.seed);
      plan.jobs = plan_replace_command(videos, audios, settings, rng, disk, tree);
    } else {
      plan.jobs = plan_replace_command(videos, audios, settings, pairing_rng(), disk, tree);
    }
    // Worked out before the check for no jobs, so that the caller gets the list along with the
    // error.
    plan.left_out = videos_left_out(sorted_by_name(videos), plan.jobs);
    plan.rule = pairing_rule(settings);
    if (plan.jobs.empty()) {
      plan.error = plan.rule == PairingRule::Table
                       ? QStringLiteral("配对表中没有列出任何给出的视频，没有可处理的配对")
                       : QStringLiteral("按文件名配对：没有一个视频找到同名的音频文件");
      return plan;
    }
    break;
  }
  }
  // `jobs` keeps the whole plan and `selected` holds indexes into it from 0, so a job has the same
  // position in every share. With 7 jobs, share 2 of 3 takes indexes 1 and 4, which are positions
  // 2 and 5. A share can be empty without an error: share 3 of 3 takes nothing from 2 jobs.
  for (std::size_t i = 0; i < plan.jobs.size(); ++i)
    if (!o.shard || o.shard->takes(i))
      plan.selected.push_back(i);
  return plan;
}

QString plan_field(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c == u'\t')
      out += QStringLiteral("\\t");
    else if (c == u'\n')
      out += QStringLiteral("\\n");
    else if (c == u'\r')
      out += QStringLiteral("\\r");
#ifndef Q_OS_WIN
    // A name character here; on Windows the separator, never in a name.
    else if (c == u'\\')
      out += QStringLiteral("\\\\");
#endif
    else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
      out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    else
      out += c;
  }
  return out;
}

// `index` counts from 0, so index 4 is printed as 5. Paths are made absolute so that the line
// means the same from another working directory.
QString plan_line(const PlannedJob &job, std::size_t index) {
  QStringList cols{QString::number(index + 1), plan_field(job.source().absolute().text()),
                   plan_field(job.output().absolute().text())};
  if (job.audio())
    cols << plan_field(job.audio()->absolute().text());
  return cols.join('\t');
}

} // namespace avbatch::cli
