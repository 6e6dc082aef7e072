#pragma once

// The rows of the pairing preview: one per job of the plan, then one per
// video left without an audio file. The bed column is filled off the
// window's thread (QtConcurrent::run), which reads the files' lengths and
// hands each row's text to a QFutureWatcher on the window's thread as it
// goes, so the table shows at once however many videos there are and the
// window answers while it fills.

#include "batch/replace_preview.h"

#include <QAbstractTableModel>
#include <QFutureWatcher>
#include <QString>

#include <utility>
#include <vector>

namespace avbatch {

class PairingPreviewModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column { VideoColumn, AudioColumn, BedColumn, OutputColumn, ColumnCount };

  // What stands out about a row.
  enum class Mark {
    None,
    Clash,    // another job of the batch wanted the same output name
    Taken,    // a file on disk stands under the output's name (or the one it wanted)
    Unpaired, // a video without an audio file: not processed
  };

  explicit PairingPreviewModel(const ReplacePreview &preview, QObject *parent = nullptr);
  ~PairingPreviewModel() override;

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  Mark mark(int row) const { return rows_.at(std::size_t(row)).mark; }
  // Rows with a Clash or Taken mark.
  int renamed_rows() const { return renamed_; }
  int unpaired_rows() const { return unpaired_; }
  // Whether every job's bed has been described.
  bool lengths_read() const { return pending_ == 0; }

signals:
  void all_lengths_read();

private:
  struct Row {
    QString video;
    QString video_path;
    QString audio;
    QString audio_path;
    QString bed;
    QString output;
    QString output_path;
    QString note; // why the output is marked
    Mark mark = Mark::None;
  };
  void start_reader(const ReplacePreview &preview);
  // The bed texts the reader handed over, results [begin, end).
  void take_read_lengths(int begin, int end);

  std::vector<Row> rows_;
  int renamed_ = 0;
  int unpaired_ = 0;
  int pending_ = 0;
  // Row and bed text, one result per job.
  QFutureWatcher<std::pair<int, QString>> reader_;
};

} // namespace avbatch
