#include "cli/job_report.h"

#include "batch/finished_skip.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace avbatch::cli {

namespace {

const QChar FULL_COLON(0xFF1A); // "："

} // namespace

Outcome outcome_of(const QString &result_text) {
  const QString first_line = result_text.section('\n', 0, 0);
  const QString phrase = first_line.section(FULL_COLON, 0, 0);
  if (phrase == QStringLiteral("出错") || phrase.contains(QStringLiteral("失败")))
    return Outcome::Failed;
  if (phrase.startsWith(QStringLiteral("跳过")))
    return Outcome::Skipped;
  return Outcome::Done;
}

QString outcome_name(Outcome o) {
  switch (o) {
  case Outcome::Done:
    return QStringLiteral("done");
  case Outcome::Skipped:
    return QStringLiteral("skipped");
  case Outcome::Failed:
    return QStringLiteral("failed");
  }
  return {};
}

MediaPath written_output(const PlannedJob &job, const QString &result_text) {
  if (outcome_of(result_text) != Outcome::Done && !is_skipped_finished_text(result_text))
    return job.output;
  const QString first_line = result_text.section('\n', 0, 0);
  const int colon = first_line.indexOf(FULL_COLON);
  const QString name = colon < 0 ? QString() : first_line.mid(colon + 1);
  if (name.isEmpty() || name == job.output.name())
    return job.output;
  return job.output.with_name(name);
}

QString job_json(const PlannedJob &job, std::size_t index, const QString &result_text,
                 double seconds) {
  QJsonObject o{{"position", qint64(index + 1)},
                {"source", job.source.text()},
                {"output", written_output(job, result_text).text()}};
  if (job.audio)
    o.insert("audio", job.audio->text());
  o.insert("outcome", outcome_name(outcome_of(result_text)));
  o.insert("log", result_text);
  o.insert("seconds", std::round(seconds * 1000) / 1000);
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void Tally::add(Outcome o) {
  switch (o) {
  case Outcome::Done:
    ++done;
    break;
  case Outcome::Skipped:
    ++skipped;
    break;
  case Outcome::Failed:
    ++failed;
    break;
  }
}

QString summary_line(const Tally &t, bool stopped) {
  const QString finished = t.skipped_finished > 0
                               ? QStringLiteral("（其中已完成 %1 个）").arg(t.skipped_finished)
                               : QString();
  QString line = QStringLiteral("共 %1 个任务：完成 %2 个，跳过 %3 个%4，失败 %5 个")
                     .arg(t.planned)
                     .arg(t.done)
                     .arg(t.skipped)
                     .arg(finished)
                     .arg(t.failed);
  if (stopped)
    line += QStringLiteral("，未运行 %1 个（已停止）").arg(t.planned - t.finished());
  return line;
}

QString summary_json(const Tally &t, bool stopped) {
  const QJsonObject counts{{"planned", t.planned}, {"done", t.done},
                           {"skipped", t.skipped}, {"skipped_finished", t.skipped_finished},
                           {"failed", t.failed},   {"not_run", t.planned - t.finished()},
                           {"stopped", stopped}};
  return QString::fromUtf8(
      QJsonDocument(QJsonObject{{"summary", counts}}).toJson(QJsonDocument::Compact));
}

} // namespace avbatch::cli
