/*
 * Writes planned jobs as lines of JSON and reads them back. A plan is a header line followed by
 * one object per job, with absolute paths, the job's options and an identity for each file it
 * reads. read_plan checks the header, lets read_job rebuild a job from each job line, and passes
 * the gathered jobs to plan_as_given; the first bad line ends the reading with an error that names
 * it. The key names in options_json and the kinds in kind_name are matched by read_job, so the two
 * sides must change together.
 */
#include "batch/plan_file.h"

#include "media_ops/job_fingerprint.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <optional>

namespace avbatch {

namespace {

QString compact(const QJsonObject &o) {
  // Compact output puts the object on one line, with line breaks inside texts escaped; read_plan
  // relies on this when it splits the plan at line breaks.
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Paths as absolute texts: the plan is read in another working folder, or on
// another machine that sees the files under the same names.
QString absolute(const MediaPath &p) {
  // An empty path must stay empty: made absolute it would name the working folder, and a job
  // without an output would seem to have one.
  if (p.text().isEmpty())
    return {};
  return MediaPath(QDir::current().absoluteFilePath(p.qt_text())).text();
}

QString identity_text(const MediaPath &p) {
  // An identity that cannot be had becomes an empty text, which keeps the list as long as the list
  // of files read_job compares it with.
  const std::optional<SourceIdentity> id = source_identity(p);
  return id ? id->text() : QString();
}

QString mode_text(VideoMode mode) {
  // The inverse of mode_named; a further mode would be written as "fidelity" until it gets its own
  // text here.
  return mode == VideoMode::Compat ? QStringLiteral("compat") : QStringLiteral("fidelity");
}

std::optional<VideoMode> mode_named(const QString &text) {
  if (text == QLatin1String("fidelity"))
    return VideoMode::Fidelity;
  if (text == QLatin1String("compat"))
    return VideoMode::Compat;
  return std::nullopt;
}

void put_optional(QJsonObject &o, const char *key, const std::optional<double> &value) {
  // An unset value is written as a missing key, so a gain of 0 dB stays distinct from no gain
  // given.
  if (value)
    o.insert(key, *value);
}

std::optional<double> optional_of(const QJsonObject &o, const char *key) {
  const QJsonValue v = o.value(key);
  // A value of another type, such as the text "-14", counts as unset as well.
  return v.isDouble() ? std::optional(v.toDouble()) : std::nullopt;
}

QJsonObject options_json(const JobSpec &spec) {
  QJsonObject o;
  if (const ExtractSpec *e = std::get_if<ExtractSpec>(&spec)) {
    o.insert("format", audio_format_name(e->options.format));
    o.insert("bitrate", e->options.bitrate);
    o.insert("sample_rate", e->options.sample_rate);
    put_optional(o, "loudness_lufs", e->options.loudness_lufs);
    o.insert("measure_loudness", e->options.measure_loudness);
    o.insert("keep_location", e->options.keep_location);
    o.insert("keep_dates", e->options.keep_dates);
    o.insert("all_tracks", e->options.all_tracks);
    if (e->options.track)
      o.insert("track", *e->options.track);
  } else if (const MuteSpec *m = std::get_if<MuteSpec>(&spec)) {
    o.insert("mode", mode_text(m->options.mode));
    o.insert("keep_dates", m->options.keep_dates);
  } else if (const NormalizeSpec *n = std::get_if<NormalizeSpec>(&spec)) {
    o.insert("mode", mode_text(n->options.mode));
    o.insert("loudness_lufs", n->options.loudness_lufs);
    o.insert("measure_loudness", n->options.measure_loudness);
    o.insert("keep_dates", n->options.keep_dates);
  } else {
    // std::get throws for a kind that has no branch above, whereas kind_name would call such a
    // kind "replace". A new kind needs a branch in both, and in read_job.
    const ReplaceOptions &r = std::get<ReplaceSpec>(spec).options;
    o.insert("mode", mode_text(r.mode));
    o.insert("fade_out", r.fade_out_sec);
    o.insert("keep_original", r.sound.keep_original);
    o.insert("original_gain_db", r.sound.original_gain_db);
    put_optional(o, "music_gain_db", r.sound.music_gain_db);
    o.insert("ducking", ducking_name(r.sound.ducking));
    put_optional(o, "loudness_lufs", r.sound.loudness_lufs);
    o.insert("fade_in", r.sound.fade_in_sec);
    o.insert("start", r.sound.start_sec);
    o.insert("measure_loudness", r.measure_loudness);
    o.insert("keep_dates", r.keep_dates);
    o.insert("add_track", r.added_track.on);
    o.insert("track_title", r.added_track.title);
    o.insert("track_language", r.added_track.language);
  }
  return o;
}

QString kind_name(const JobSpec &spec) {
  if (std::holds_alternative<ExtractSpec>(spec))
    return QStringLiteral("extract");
  if (std::holds_alternative<MuteSpec>(spec))
    return QStringLiteral("mute");
  if (std::holds_alternative<NormalizeSpec>(spec))
    return QStringLiteral("normalize");
  return QStringLiteral("replace");
}

// A job line read back; an empty `error` when it was whole.
struct JobLine {
  PlannedJob job;
  QString error;
};

JobLine read_job(const QJsonObject &o) {
  // MuteSpec only fills the place until the branch for the job's kind sets the real spec. When
  // error is set, the job must not be used.
  JobLine line{PlannedJob{MuteSpec{}, {}}, {}};
  const QString kind = o.value("kind").toString();
  const QString source = o.value("source").toString();
  const QString output = o.value("output").toString();
  const QJsonObject opts = o.value("options").toObject();
  // An output may be missing only when the line says that no free name was found for it.
  if (source.isEmpty() || (output.isEmpty() && !o.contains("no_free_name"))) {
    line.error = QStringLiteral("缺少 source 或 output");
    return line;
  }
  OutputTarget target;
  target.path = MediaPath(output);
  if (kind == QLatin1String("extract")) {
    ExtractOptions e;
    const std::optional<AudioFormat> format = audio_format_named(opts.value("format").toString());
    if (!format) {
      line.error = QStringLiteral("未知的提取格式");
      return line;
    }
    e.format = *format;
    e.bitrate = opts.value("bitrate").toString();
    // A missing or non-numeric rate takes the default, while a missing flag below reads as false.
    e.sample_rate = opts.value("sample_rate").toInt(DEFAULT_SAMPLE_RATE);
    e.loudness_lufs = optional_of(opts, "loudness_lufs");
    e.measure_loudness = opts.value("measure_loudness").toBool();
    e.keep_location = opts.value("keep_location").toBool();
    e.keep_dates = opts.value("keep_dates").toBool();
    e.all_tracks = opts.value("all_tracks").toBool();
    // The type is checked first because toInt would turn a missing track into track 0, a choice
    // nobody made.
    if (opts.value("track").isDouble())
      e.track = opts.value("track").toInt();
    line.job.spec = ExtractSpec{MediaPath(source), target, e};
  } else if (kind == QLatin1String("mute")) {
    const std::optional<VideoMode> mode = mode_named(opts.value("mode").toString());
    if (!mode) {
      line.error = QStringLiteral("未知的视频输出方式");
      return line;
    }
    line.job.spec =
        MuteSpec{MediaPath(source), target, MuteOptions{*mode, opts.value("keep_dates").toBool()}};
  } else if (kind == QLatin1String("normalize")) {
    const std::optional<VideoMode> mode = mode_named(opts.value("mode").toString());
    const std::optional<double> lufs = optional_of(opts, "loudness_lufs");
    // The loudness is required here, unlike in an extract job, where a missing one means that none
    // was set.
    if (!mode || !lufs) {
      line.error = QStringLiteral("统一响度任务的选项不完整");
      return line;
    }
    line.job.spec =
        NormalizeSpec{MediaPath(source), target,
                      NormalizeOptions{*mode, *lufs, opts.value("measure_loudness").toBool(),
                                       opts.value("keep_dates").toBool()}};
  } else if (kind == QLatin1String("replace")) {
    const std::optional<VideoMode> mode = mode_named(opts.value("mode").toString());
    const std::optional<Ducking> ducking = ducking_from_name(opts.value("ducking").toString());
    QList<MediaPath> audios;
    for (const QJsonValue &a : o.value("audios").toArray())
      audios << MediaPath(a.toString());
    // Mode, ducking and audio files have no default to fall back on; the numbers and flags below
    // do.
    if (!mode || !ducking || audios.isEmpty()) {
      line.error = QStringLiteral("替换任务的选项或音频不完整");
      return line;
    }
    ReplaceOptions r;
    r.mode = *mode;
    r.fade_out_sec = opts.value("fade_out").toDouble(DEFAULT_FADE_OUT_SEC);
    r.sound.keep_original = opts.value("keep_original").toBool();
    r.sound.original_gain_db = opts.value("original_gain_db").toDouble();
    r.sound.music_gain_db = optional_of(opts, "music_gain_db");
    r.sound.ducking = *ducking;
    r.sound.loudness_lufs = optional_of(opts, "loudness_lufs");
    r.sound.fade_in_sec = opts.value("fade_in").toDouble();
    r.sound.start_sec = opts.value("start").toDouble();
    r.measure_loudness = opts.value("measure_loudness").toBool();
    r.keep_dates = opts.value("keep_dates").toBool();
    r.added_track.on = opts.value("add_track").toBool();
    // A missing title keeps the one that a new ReplaceOptions starts with. A missing language
    // becomes empty, which the check below lets through.
    r.added_track.title = opts.value("track_title").toString(r.added_track.title);
    r.added_track.language = opts.value("track_language").toString();
    if (!r.added_track.language.isEmpty() && !is_language_code(r.added_track.language)) {
      line.error = QStringLiteral("新增音轨的语言代码无效：%1").arg(r.added_track.language);
      return line;
    }
    line.job.spec = ReplaceSpec{MediaPath(source), audios, target, r};
  } else {
    line.error = QStringLiteral("未知的任务种类：%1").arg(kind);
    return line;
  }
  // Without this key the output itself counts as the name wanted.
  line.job.name.wanted = MediaPath(o.value("wanted").toString(output));
  // Every file the job reads must still be the one planned.
  const QJsonArray identities = o.value("identities").toArray();
  // The source comes first, then the audio files, the same order in which plan_job_line writes the
  // identities. The two lists are matched by position: a replace job with two audio files needs
  // three identities.
  QList<MediaPath> files{source_of(line.job.spec)};
  files << audios_of(line.job.spec);
  if (identities.size() != files.size()) {
    line.error = QStringLiteral("文件标识与文件数不符");
    return line;
  }
  for (qsizetype i = 0; i < files.size(); ++i) {
    const std::optional<SourceIdentity> id = SourceIdentity::from_text(identities[i].toString());
    if (!id) {
      line.error = QStringLiteral("文件标识无效");
      return line;
    }
    line.job.pinned.push_back({files[i], *id});
  }
  return line;
}

} // namespace

QString plan_header_line(std::size_t jobs) {
  // The count is for information: read_plan checks the format and the version but does not compare
  // the number of jobs.
  return compact(
      QJsonObject{{"format", PLAN_FORMAT}, {"version", PLAN_VERSION}, {"jobs", qint64(jobs)}});
}

QString plan_job_line(const PlannedJob &job, std::size_t index) {
  // Positions count from 1, so index 0 is written as 1. Reading back does not use position, audio
  // or fingerprint; the order of the lines gives the order of the jobs.
  QJsonObject o{{"position", qint64(index + 1)},
                {"kind", kind_name(job.spec)},
                {"source", absolute(job.source())},
                {"output", absolute(job.output())},
                {"wanted", absolute(job.wanted())}};
  QJsonArray identities{identity_text(job.source())};
  const QList<MediaPath> audios = audios_of(job.spec);
  if (!audios.isEmpty()) {
    o.insert("audio", absolute(audios.first()));
    QJsonArray all;
    for (const MediaPath &a : audios) {
      all.append(absolute(a));
      identities.append(identity_text(a));
    }
    o.insert("audios", all);
  }
  o.insert("options", options_json(job.spec));
  o.insert("identities", identities);
  o.insert("fingerprint", job_fingerprint(job.spec));
  // The presence of this key marks the job on reading, so it is written even when the reason is
  // empty.
  if (job.name.why == NameReason::NoFreeName)
    o.insert("no_free_name", job.name.no_name_reason);
  return compact(o);
}

ReadPlan read_plan(const QByteArray &text, FinishedOutputs finished) {
  ReadPlan plan;
  const QList<QByteArray> lines = text.split('\n');
  bool header = false;
  // Jobs are gathered here and reach the plan only at the end, so a plan returned with an error
  // has no jobs.
  std::vector<PlannedJob> jobs;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    // Trimming also removes the "\r" of a "\r\n" line end. Blank lines are skipped but still
    // counted, so the number in an error is the line's place in the file.
    const QByteArray line = lines[i].trimmed();
    if (line.isEmpty())
      continue;
    const QString where = QStringLiteral("计划文件第 %1 行：").arg(i + 1);
    QJsonParseError parse_error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parse_error);
    if (!doc.isObject()) {
      plan.error = where + QStringLiteral("不是 JSON 对象");
      return plan;
    }
    const QJsonObject o = doc.object();
    if (!header) {
      // A source key belongs to a job line, which cannot stand in for the header.
      if (o.value("format").toString() != QLatin1String(PLAN_FORMAT) || o.contains("source")) {
        plan.error = where + QStringLiteral("不是 avbatch 的计划文件（应由 --plan --json 写出）");
        return plan;
      }
      // Only the exact version is accepted; a missing one reads as 0 and is reported as such.
      if (o.value("version").toInt() != PLAN_VERSION) {
        plan.error = where + QStringLiteral("计划文件版本 %1 无法读取（本程序读取版本 %2）")
                                 .arg(o.value("version").toInt())
                                 .arg(PLAN_VERSION);
        return plan;
      }
      header = true;
      continue;
    }
    // Videos that pairing left without audio are listed, but are no jobs.
    if (o.value("left_out").toBool())
      continue;
    JobLine job = read_job(o);
    if (!job.error.isEmpty()) {
      plan.error = where + job.error;
      return plan;
    }
    // read_job has accepted an empty output on the strength of this key; the reason is now
    // restored to the job.
    if (o.contains("no_free_name")) {
      job.job.name.why = NameReason::NoFreeName;
      job.job.name.no_name_reason = o.value("no_free_name").toString();
    }
    jobs.push_back(std::move(job.job));
  }
  // Reached without a header only when all lines were blank, since a wrong first line has already
  // returned.
  if (!header) {
    plan.error = QStringLiteral("计划文件是空的");
    return plan;
  }
  plan.jobs = plan_as_given(std::move(jobs), finished);
  return plan;
}

} // namespace avbatch
