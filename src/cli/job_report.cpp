/*
 * Builds compact JSON text without a trailing newline: one object for a finished job, one for the
 * counts of a batch. job_json takes position and names from the plan and the rest from the
 * finished result, sending levels through decibels and the outcome through outcome_name. Keys that
 * do not apply are left out, but output is written even when null. No state is kept between calls.
 */
#include "cli/job_report.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace avbatch::cli {

namespace {

// A level to the hundredth of a decibel; null for one without a number
// (the true peak of digital silence).
QJsonValue decibels(double value) {
  if (!std::isfinite(value))
    return QJsonValue(QJsonValue::Null);
  // Scaled, rounded and scaled back: -14.236 becomes -1423.6, then -1424, then -14.24.
  return std::round(value * 100) / 100;
}

} // namespace

QString outcome_name(JobOutcome o) {
  switch (o) {
  case JobOutcome::Done:
    return QStringLiteral("done");
  case JobOutcome::Skipped:
    return QStringLiteral("skipped");
  case JobOutcome::Failed:
    return QStringLiteral("failed");
  }
  // Without a default label a compiler can warn of an enumerator that has no name here; a value
  // outside the three gives a null string.
  return {};
}

QString job_json(const PlannedJob &job, std::size_t index, const FinishedJob &finished) {
  const JobResult &result = finished.result;
  // The file the job wrote, or the finished result it found there; null
  // when nothing stands there for it (a failure, a skip that wrote nothing).
  const std::optional<MediaPath> output = result.written           ? result.written
                                          : result.finished_before ? result.finished_before
                                          : result.outcome == JobOutcome::Done
                                              ? std::optional(job.output())
                                              : std::nullopt;
  // The cast selects one QJsonValue constructor, as std::size_t matches none exactly; index 0
  // becomes position 1.
  QJsonObject o{{"position", qint64(index + 1)},
                {"source", job.source().text()},
                {"output", output ? QJsonValue(output->text()) : QJsonValue(QJsonValue::Null)}};
  if (job.audio())
    o.insert("audio", job.audio()->text());
  o.insert("outcome", outcome_name(result.outcome));
  if (result.outcome == JobOutcome::Skipped)
    o.insert("reason", reason_name(result.skip_reason));
  else if (result.outcome == JobOutcome::Failed)
    o.insert("reason", reason_name(result.fail_reason));
  o.insert("log", result.log_text);
  o.insert("seconds", std::round(finished.seconds * 1000) / 1000);
  if (result.loudness_before) {
    o.insert("loudness_lufs_before", decibels(result.loudness_before->integrated_lufs));
    o.insert("true_peak_dbtp_before", decibels(result.loudness_before->true_peak_dbtp));
  }
  // Tested apart from the earlier measurement, so either group of keys may appear without the
  // other; a level that is not finite keeps its key, with null.
  if (result.loudness) {
    o.insert("loudness_lufs", decibels(result.loudness->integrated_lufs));
    o.insert("true_peak_dbtp", decibels(result.loudness->true_peak_dbtp));
    o.insert("target_met", result.loudness->target_met);
  }
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString summary_json(const BatchCounts &counts, bool stopped) {
  const QJsonObject o{{"planned", counts.planned}, {"done", counts.done},
                      {"skipped", counts.skipped}, {"skipped_finished", counts.skipped_finished},
                      {"failed", counts.failed},   {"not_run", counts.not_run()},
                      {"stopped", stopped}};
  // The outer "summary" key tells this line from the job lines, which have no such key.
  return QString::fromUtf8(
      QJsonDocument(QJsonObject{{"summary", o}}).toJson(QJsonDocument::Compact));
}

} // namespace avbatch::cli
