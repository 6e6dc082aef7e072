/*
 * Builds the table's rows from a replacement plan at once, then fills in the length handling text
 * of the job rows from a worker thread. Job rows come first and in plan order, so a job's index is
 * also its row number, and the worker's results are matched to rows by it. The worker gets its own
 * copies of the paths and rules, while rows_ and pending_ change on the model's own thread as
 * results are delivered there. Once the last job's text has arrived, all_lengths_read is emitted;
 * a plan without jobs starts no worker and emits nothing.
 */
#include "shell/pairing_preview_model.h"

#include <QBrush>
#include <QColor>
#include <QHash>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>

namespace avbatch {

namespace {

const QString UNPAIRED = QStringLiteral("未配对，不处理");
const QString READING = QStringLiteral("正在读取时长…");

} // namespace

PairingPreviewModel::PairingPreviewModel(const ReplacePreview &preview, QObject *parent)
    : QAbstractTableModel(parent) {
  rows_.reserve(preview.jobs.size() + std::size_t(preview.left_out.size()));
  for (std::size_t i = 0; i < preview.jobs.size(); ++i) {
    const PlannedJob &job = preview.jobs[i];
    Row row;
    row.video = job.source().name();
    row.video_path = job.source().text();
    if (const std::optional<MediaPath> audio = job.audio()) {
      row.audio = audio->name();
      row.audio_path = audio->text();
    }
    // A placeholder until take_read_lengths replaces it. Rows of left-out videos keep an empty bed
    // text and so get no tooltip in that column.
    row.bed = READING;
    row.output = job.output().name();
    row.output_path = job.output().text();
    // How the name came about is the planner's to say; the disk is not
    // looked at again.
    switch (job.name.why) {
    case NameReason::Free:
      break;
    case NameReason::ClashInBatch:
      row.mark = Mark::Clash;
      // clash_with counts jobs from 0 while the table's row numbers start at 1, so a clash with
      // job 0 is reported as row 1, the number headerData shows.
      row.note = QStringLiteral("与第 %1 行的输出重名，已改名").arg(job.name.clash_with + 1);
      break;
    case NameReason::TakenOnDisk:
      row.mark = Mark::Taken;
      row.note = QStringLiteral("%1 已存在，已改名").arg(job.wanted().name());
      break;
    case NameReason::NoFreeName:
      row.mark = Mark::Taken;
      row.note = job.name.no_name_reason;
      break;
    }
    if (row.mark != Mark::None)
      ++renamed_;
    rows_.push_back(std::move(row));
  }
  for (const MediaPath &video : preview.left_out) {
    Row row;
    row.video = video.name();
    row.video_path = video.text();
    row.audio = UNPAIRED;
    row.mark = Mark::Unpaired;
    rows_.push_back(std::move(row));
    ++unpaired_;
  }
  // Left-out videos have no text to wait for and are not counted. Without jobs this stays 0, so
  // lengths_read() is true from the start.
  pending_ = int(preview.jobs.size());
  if (pending_ > 0)
    start_reader(preview);
}

// Cancelling does not wait for the worker: a file being read is finished first. The worker may
// therefore outlive the model, which is why its function captures nothing and works on its own
// arguments.
PairingPreviewModel::~PairingPreviewModel() {
  // The reader stops at its next row.
  reader_.cancel();
}

void PairingPreviewModel::start_reader(const ReplacePreview &preview) {
  // Entry i belongs to job i, and so to row i and to job_rules[i]; the worker uses one index for
  // the three, so job_rules needs an entry for each job.
  std::vector<std::pair<MediaPath, MediaPath>> pairs;
  pairs.reserve(preview.jobs.size());
  for (const PlannedJob &job : preview.jobs)
    pairs.emplace_back(job.source(), job.audio().value_or(MediaPath()));
  // Connected before setFuture, so that results which are ready early are not missed.
  connect(&reader_, &QFutureWatcherBase::resultsReadyAt, this,
          &PairingPreviewModel::take_read_lengths);
  reader_.setFuture(QtConcurrent::run(
      [](QPromise<std::pair<int, QString>> &promise,
         const std::vector<std::pair<MediaPath, MediaPath>> &pairs,
         const std::vector<clip::BedRules> &rules) {
        QHash<QString, std::optional<double>> audio_lengths; // most jobs share a few files
        for (std::size_t i = 0; i < pairs.size() && !promise.isCanceled(); ++i) {
          const auto &[video, audio] = pairs[i];
          auto known = audio_lengths.constFind(audio.text());
          // A length that could not be determined is stored as an empty optional too, so the same
          // audio file is not read again for the next job.
          if (known == audio_lengths.constEnd())
            known = audio_lengths.insert(audio.text(), audio_seconds(audio));
          promise.addResult(std::pair(int(i), bed_text(video_seconds(video), *known, rules[i])));
        }
      },
      std::move(pairs), preview.job_rules));
}

void PairingPreviewModel::take_read_lengths(int begin, int end) {
  // Both start outside the valid rows so that the first result replaces them. An empty range
  // leaves last at -1, and nothing is announced.
  int first = int(rows_.size());
  int last = -1;
  for (int k = begin; k < end; ++k) {
    auto [row, text] = reader_.resultAt(k);
    rows_[std::size_t(row)].bed = std::move(text);
    first = std::min(first, row);
    last = std::max(last, row);
  }
  if (last < 0)
    return;
  // With 10 jobs pending, a call for results [3, 6) fills three rows and leaves 7 pending.
  pending_ -= end - begin;
  // One signal spans the rows touched, so the view updates once per delivery and not once per row.
  emit dataChanged(index(first, BedColumn), index(last, BedColumn), {Qt::DisplayRole});
  if (pending_ <= 0)
    emit all_lengths_read();
}

int PairingPreviewModel::rowCount(const QModelIndex &parent) const {
  // The table is flat: a valid parent is a cell, and cells have no children.
  return parent.isValid() ? 0 : int(rows_.size());
}

int PairingPreviewModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant PairingPreviewModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size()))
    return {};
  const Row &row = rows_[std::size_t(index.row())];
  switch (role) {
  case Qt::DisplayRole:
    switch (index.column()) {
    case VideoColumn:
      return row.video;
    case AudioColumn:
      return row.audio;
    case BedColumn:
      return row.bed;
    case OutputColumn:
      // Both texts go into one arg() call, which replaces the places in a single pass; a file name
      // that itself contains "%2" stays as it is.
      return row.note.isEmpty() ? row.output : QStringLiteral("%1（%2）").arg(row.output, row.note);
    }
    break;
  case Qt::ToolTipRole:
    switch (index.column()) {
    case VideoColumn:
      return row.video_path;
    case AudioColumn:
      // The audio cell of an unpaired row holds a notice instead of a file name, so there is no
      // path to show.
      return row.mark == Mark::Unpaired ? QVariant() : QVariant(row.audio_path);
    case BedColumn:
      return row.bed.isEmpty() ? QVariant() : QVariant(row.bed);
    case OutputColumn:
      return row.output_path.isEmpty() ? QVariant() : QVariant(row.output_path);
    }
    break;
  case Qt::ForegroundRole:
    if (row.mark == Mark::Unpaired)
      return QBrush(QColor(0x80, 0x80, 0x80));
    // A renamed output colours just its own cell's text, while the background below covers the
    // whole row.
    if (row.mark != Mark::None && index.column() == OutputColumn)
      return QBrush(QColor(0xA0, 0x40, 0x00));
    break;
  case Qt::BackgroundRole:
    if (row.mark == Mark::Clash || row.mark == Mark::Taken)
      return QBrush(QColor(0xFF, 0xF1, 0xD6));
    if (row.mark == Mark::Unpaired)
      return QBrush(QColor(0xF2, 0xF2, 0xF2));
    break;
  default:
    break;
  }
  return {};
}

QVariant PairingPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole)
    return {};
  if (orientation == Qt::Vertical)
    return section + 1;
  switch (section) {
  case VideoColumn:
    return QStringLiteral("视频");
  case AudioColumn:
    return QStringLiteral("音频");
  case BedColumn:
    return QStringLiteral("长度处理");
  case OutputColumn:
    return QStringLiteral("输出文件");
  }
  return {};
}

} // namespace avbatch
