#include "batch/finished_skip.h"

#include "media_ops/temp_output.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace avbatch {

namespace {

const QString SKIPPED_FINISHED = QStringLiteral("跳过（已完成）：");

// The files that stand under `wanted` or a numbered name of it, wanted
// first, then by number.
QList<MediaPath> names_in_use(const MediaPath &wanted) {
  QList<MediaPath> found;
  if (output_name_taken(wanted))
    found << wanted;
  const QRegularExpression numbered(QStringLiteral("^%1_([0-9]+)%2$")
                                        .arg(QRegularExpression::escape(wanted.stem()),
                                             QRegularExpression::escape(wanted.extension())),
                                    QRegularExpression::CaseInsensitiveOption);
  std::vector<std::pair<qulonglong, QString>> by_number;
  const QStringList entries =
      QDir(wanted.parent().qt_text()).entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString &name : entries) {
    const QRegularExpressionMatch m = numbered.match(name);
    if (m.hasMatch())
      by_number.emplace_back(m.captured(1).toULongLong(), name);
  }
  std::sort(by_number.begin(), by_number.end());
  for (const auto &[number, name] : by_number)
    found << wanted.with_name(name);
  return found;
}

// State shared by the jobs of one plan.
struct FinishedLookup {
  OutputClaims planned;    // the names the plan's jobs write
  OutputClaims recognised; // finished files a job has answered for
};

// Where one job looks for its finished result.
struct Sought {
  MediaPath source;
  MediaPath output;
  MediaPath wanted;
};

// The finished result of a job standing on disk, claimed for it; nothing
// when there is none.
std::optional<MediaPath> finished_result_of(const Sought &job, ResultKind kind, DiskCheck disk,
                                            FinishedLookup &lookup) {
  const QList<MediaPath> candidates =
      disk == DiskCheck::AsIfEmpty ? QList<MediaPath>{job.output} : names_in_use(job.wanted);
  for (const MediaPath &c : candidates) {
    if (c != job.output && lookup.planned.is_claimed(c))
      continue; // another job of the plan writes there
    if (lookup.recognised.is_claimed(c) || !is_finished_result(c, job.source, kind))
      continue;
    if (lookup.recognised.try_claim(c))
      return c;
  }
  return std::nullopt;
}

} // namespace

QString skipped_finished_text(const MediaPath &output) {
  return SKIPPED_FINISHED + output.name();
}

bool is_skipped_finished_text(const QString &text) {
  return text.startsWith(SKIPPED_FINISHED);
}

void skip_finished_results(std::vector<PlannedJob> &plan, ResultKind kind, DiskCheck disk) {
  auto lookup = std::make_shared<FinishedLookup>();
  // A job planned without a name fails when it runs; it is left as it is.
  const auto named = [](const PlannedJob &job) { return job.output != MediaPath(); };
  for (const PlannedJob &job : plan)
    if (named(job))
      lookup->planned.try_claim(job.output);
  for (PlannedJob &job : plan) {
    if (!named(job))
      continue;
    job.run = [sought = Sought{job.source, job.output, job.wanted}, kind, disk, lookup,
               run = std::move(job.run)]() -> QString {
      if (const std::optional<MediaPath> finished = finished_result_of(sought, kind, disk, *lookup))
        return skipped_finished_text(*finished);
      return run();
    };
  }
}

} // namespace avbatch
