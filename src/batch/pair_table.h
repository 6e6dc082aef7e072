#pragma once

// The pairing table: which video takes which audio file, as a spreadsheet
// saves it (UTF-8 CSV, with or without a byte-order mark, separated by
// commas or tabs). Its header names the columns: "video" and "audio", and
// optionally "start" (where the song starts, in seconds) and "gain" (the
// song's gain, in dB). Paths are relative to the table's own folder. The
// whole table is checked when it is read: a row naming a missing file, an
// unknown or missing column, or a number that is none refuses the table
// with its line number, before any job is planned.

#include "media_files/media_path.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace avbatch {

struct TablePair {
  MediaPath video;
  MediaPath audio;
  // Absent: the sound options' own start point and gain.
  std::optional<double> start_sec;
  std::optional<double> gain_db;
  int line = 0; // where the row starts in the file, from 1
  bool operator==(const TablePair &) const = default;
};

struct PairTable {
  MediaPath file; // the table's own path
  std::vector<TablePair> pairs;
  bool operator==(const PairTable &) const = default;
};

struct ReadPairTable {
  PairTable table;
  QString error; // Chinese, naming the line; empty when the table was read
};

// What a table's video and a listed video are compared by: the file they
// name, links and ".." resolved (empty when there is none).
QString same_file_key(const MediaPath &path);

// The table in `text`, its relative paths taken from `folder`.
ReadPairTable parse_pair_table(const QByteArray &text, const MediaPath &folder);

// The table in the file `path`.
ReadPairTable read_pair_table(const MediaPath &path);

} // namespace avbatch
