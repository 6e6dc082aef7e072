#include "media_ops/finished_result.h"

#include "media_ops/clip/media_file.h"
#include "media_ops/output_mark.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace avbatch {

namespace {

bool close_to(const std::optional<double> &seconds, double wanted) {
  return seconds && std::abs(*seconds - wanted) <= FINISHED_LENGTH_TOLERANCE;
}

// The files that stand under `wanted` or a numbered name of it, wanted
// first, then by number.
QList<MediaPath> names_in_use(const MediaPath &wanted) {
  QList<MediaPath> found;
  if (name_taken_on_disk(wanted))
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

} // namespace

bool is_finished_result(const MediaPath &output, const MediaPath &source, ResultKind kind) {
  // Only a regular file is opened: a pipe under the name would hold the
  // job for ever, waiting for a writer.
  if (!regular_file_at(output))
    return false;
  try {
    const clip::StreamLengths src = clip::measure_streams(source.qt_text());
    const std::optional<double> wanted =
        kind == ResultKind::ExtractedAudio ? src.sound : src.picture;
    if (!wanted)
      return false;
    const clip::StreamLengths out = clip::measure_streams(output.qt_text());
    switch (kind) {
    case ResultKind::Replacement:
      return close_to(out.picture, *wanted) && close_to(out.sound, *wanted);
    case ResultKind::SilentCopy:
      return close_to(out.picture, *wanted) && !out.sound;
    case ResultKind::ExtractedAudio:
      // Extraction marks what it writes with its video: a file of the same
      // length made from another video is not this one's result.
      return close_to(out.sound, *wanted) && !out.picture && carries_mark_of(output, source);
    }
  } catch (const std::exception &) {
    // A file that cannot be read as media is no finished result.
  }
  return false;
}

std::optional<MediaPath> FinishedLookup::find(const MediaPath &source, const MediaPath &output,
                                              const FinishedSearch &search) {
  const QList<MediaPath> candidates =
      search.disk == DiskCheck::AsIfEmpty ? QList<MediaPath>{output} : names_in_use(search.wanted);
  for (const MediaPath &c : candidates) {
    if (c != output && planned_.is_claimed(c))
      continue; // another job of the batch writes there
    if (recognised_.is_claimed(c) || !is_finished_result(c, source, search.kind))
      continue;
    if (recognised_.try_claim(c))
      return c;
  }
  return std::nullopt;
}

} // namespace avbatch
