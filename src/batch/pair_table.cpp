/*
 * Reads a pairing table in stages: the bytes are decoded, the text is cut into records, the
 * header's names are mapped to column indexes, and the rows are then checked in order and turned
 * into pairs. read_pair_table loads the file and hands its bytes and its folder to
 * parse_pair_table. The first problem ends the reading with an error text and no pairs, so a
 * caller gets either the whole table or none of it.
 */
#include "batch/pair_table.h"

#include "media_files/extensions.h"
#include "media_files/path_intake.h"
#include "media_ops/setting_ranges.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>

#include <cmath>

namespace avbatch {

namespace {

// One record of the table: its fields and the line it starts on.
struct Record {
  QStringList fields;
  int line = 0;
};

// The records of `text` as spreadsheets write them: a field in double
// quotes may hold the separator, line breaks and doubled quotes; "\r\n" and
// "\n" end a record. A quote that opens a field is never closed: `error`
// names the line it opened on.
std::vector<Record> split_records(const QString &text, QChar separator, QString &error) {
  // Walks the text one character at a time, inside or outside quotes. The line a,"x, ""y""" gives
  // the two fields a and x, "y".
  std::vector<Record> records;
  Record record{{}, 1};
  QString field;
  int line = 1;
  bool quoted = false;
  int quote_line = 0;
  bool any = false; // the record has a character or a separator
  // A line without a single character makes no record, while a lone pair of quotes makes one with
  // an empty field.
  const auto end_record = [&] {
    if (any) {
      record.fields << field;
      records.push_back(record);
    }
    record = Record{{}, line};
    field.clear();
    any = false;
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c == u'"') {
        if (i + 1 < text.size() && text[i + 1] == u'"') {
          field += u'"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        // Line breaks inside quotes count too, so the records after a multi-line field keep their
        // true line numbers.
        if (c == u'\n')
          ++line;
        field += c;
      }
      continue;
    }
    // A quote opens a quoted field only when nothing but white space stands before it, and that
    // white space is dropped. Further on, as in 5"x, it is an ordinary character.
    if (c == u'"' && field.trimmed().isEmpty()) {
      quoted = true;
      quote_line = line;
      field.clear();
      any = true;
    } else if (c == separator) {
      record.fields << field;
      field.clear();
      any = true;
    } else if (c == u'\n' || c == u'\r') {
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
        ++i;
      // Counted before end_record, which stamps the next record with the current line.
      ++line;
      end_record();
    } else {
      field += c;
      any = true;
    }
  }
  if (quoted) {
    error = QStringLiteral("配对表第 %1 行：引号没有结束").arg(quote_line);
    return {};
  }
  // Takes in a last line that has no line break; after a final line break there is nothing left to
  // add.
  end_record();
  return records;
}

bool blank(const Record &r) {
  for (const QString &f : r.fields)
    if (!f.trimmed().isEmpty())
      return false;
  return true;
}

// A plain decimal number in `range`, else nothing.
std::optional<double> number_in(const QString &text, const SettingRange &range) {
  // The C locale makes the decimal sign a point whatever the system's settings, and without group
  // separators "1,000" is refused instead of read as 1000.
  QLocale c = QLocale::c();
  c.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  const double v = c.toDouble(text.trimmed(), &ok);
  if (!ok || !std::isfinite(v) || !range.contains(v))
    return std::nullopt;
  return v;
}

} // namespace

QString same_file_key(const MediaPath &path) {
  return QFileInfo(path.qt_text()).canonicalFilePath();
}

ReadPairTable parse_pair_table(const QByteArray &bytes, const MediaPath &folder) {
  ReadPairTable read;
  auto fail = [&read](int line, const QString &why) {
    read.error = QStringLiteral("配对表第 %1 行：%2").arg(line).arg(why);
    read.table.pairs.clear();
    return read;
  };
  // The decoder drops a leading byte-order mark.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The decoding happens on conversion to QString, so hasError can be asked only after this line.
  const QString text = utf8(bytes);
  if (utf8.hasError()) {
    read.error = QStringLiteral("配对表不是 UTF-8 编码（请在表格软件中另存为“CSV UTF-8”）");
    return read;
  }
  // The separator is the header's: a tab there makes a tab-separated table.
  const QString header_line = text.section(u'\n', 0, 0);
  const QChar separator = header_line.contains(u'\t') ? u'\t' : u',';
  QString error;
  std::vector<Record> records = split_records(text, separator, error);
  if (!error.isEmpty()) {
    read.error = error;
    return read;
  }
  // Rows of empty cells such as ",," go too. Errors still name the right line, as each record
  // carries its own number.
  std::erase_if(records, blank);
  if (records.empty()) {
    read.error = QStringLiteral("配对表是空的：第一行应为列名 video,audio");
    return read;
  }

  const Record &header = records.front();
  // Columns may come in any order; -1 marks one the header does not have, and an index already set
  // reveals a repeated name.
  int video_col = -1, audio_col = -1, start_col = -1, gain_col = -1;
  for (qsizetype i = 0; i < header.fields.size(); ++i) {
    const QString name = header.fields[i].trimmed().toLower();
    int *col = name == QLatin1String("video")   ? &video_col
               : name == QLatin1String("audio") ? &audio_col
               : name == QLatin1String("start") ? &start_col
               : name == QLatin1String("gain")  ? &gain_col
                                                : nullptr;
    if (!col)
      return fail(header.line, QStringLiteral("未知的列“%1”（可用的列：video、audio、start、gain）")
                                   .arg(header.fields[i].trimmed()));
    if (*col >= 0)
      return fail(header.line, QStringLiteral("列“%1”出现了两次").arg(name));
    *col = int(i);
  }
  if (video_col < 0 || audio_col < 0)
    return fail(header.line,
                QStringLiteral("缺少列“%1”（第一行应为列名 video,audio）")
                    .arg(video_col < 0 ? QStringLiteral("video") : QStringLiteral("audio")));

  QSet<QString> videos_seen;
  for (std::size_t r = 1; r < records.size(); ++r) {
    const Record &rec = records[r];
    // Under the header video,audio the row a.mp4,b.mp3, has three fields and is refused, although
    // its last one is empty. A shorter row passes, its missing cells reading as empty.
    if (rec.fields.size() > header.fields.size())
      return fail(rec.line, QStringLiteral("列数比列名多（有 %1 列，列名只有 %2 个）")
                                .arg(rec.fields.size())
                                .arg(header.fields.size()));
    const auto cell = [&rec](int col) {
      return col >= 0 && col < rec.fields.size() ? rec.fields[col].trimmed() : QString();
    };
    TablePair pair;
    pair.line = rec.line;
    // Pointers into pair let one loop check and fill both paths, the video first.
    const struct {
      int col;
      MediaPath *path;
      PathFilter kind;
      QString word;
    } files[] = {{video_col, &pair.video, is_video, QStringLiteral("视频")},
                 {audio_col, &pair.audio, is_audio, QStringLiteral("音频")}};
    for (const auto &f : files) {
      const QString text = cell(f.col);
      if (text.isEmpty())
        return fail(rec.line, QStringLiteral("缺少%1文件").arg(f.word));
      // A path is data: only ever joined to the table's folder and looked at.
      *f.path = folder.joined(text);
      if (!QFileInfo(f.path->qt_text()).isFile())
        return fail(rec.line, QStringLiteral("找不到文件 %1").arg(text));
      if (!f.kind(*f.path))
        return fail(rec.line, QStringLiteral("不是%1文件（扩展名不符）：%2").arg(f.word, text));
    }
    const struct {
      int col;
      std::optional<double> *value;
      SettingRange range;
      QString what;
    } numbers[] = {
        {start_col, &pair.start_sec, START_SEC_RANGE, QStringLiteral("start（音乐起点，秒）")},
        {gain_col, &pair.gain_db, MUSIC_GAIN_DB_RANGE, QStringLiteral("gain（音乐增益，dB）")}};
    for (const auto &n : numbers) {
      const QString text = cell(n.col);
      if (text.isEmpty())
        continue;
      *n.value = number_in(text, n.range);
      // The cell's text is filled in last: a "%2" typed there would otherwise be taken for a
      // placeholder by the next arg.
      if (!*n.value)
        return fail(rec.line, QStringLiteral("%1应为 %2 到 %3 之间的数：%4")
                                  .arg(n.what)
                                  .arg(n.range.min)
                                  .arg(n.range.max)
                                  .arg(text));
    }
    // The file was found above, so the key is not empty. Two spellings of one path, such as a.mp4
    // and ./a.mp4, give the same key. Audio files are not compared, so one may serve several rows.
    const QString video_key = same_file_key(pair.video);
    if (videos_seen.contains(video_key))
      return fail(rec.line, QStringLiteral("视频 %1 已在前面配对过").arg(cell(video_col)));
    videos_seen.insert(video_key);
    read.table.pairs.push_back(pair);
  }
  if (read.table.pairs.empty())
    return fail(header.line, QStringLiteral("列名之后没有配对"));
  return read;
}

ReadPairTable read_pair_table(const MediaPath &path) {
  QFile file(path.qt_text());
  if (!QFileInfo(path.qt_text()).isFile() || !file.open(QIODevice::ReadOnly))
    return {{}, QStringLiteral("无法读取配对表：%1").arg(path.text())};
  // Made absolute before the parent is taken, so a table given as a bare file name still yields
  // the folder it lies in.
  ReadPairTable read = parse_pair_table(file.readAll(), path.absolute().parent());
  // Set even when the parse failed; error alone tells whether the table was read.
  read.table.file = path;
  return read;
}

} // namespace avbatch
