/*
 * Turns the argument list into a ParsedCommandLine: a ready text for help and version, a message
 * for a usage error, or filled CliOptions to run. The same option tables feed the help pages and
 * QCommandLineParser, so an entry added to a table is accepted and documented at once, but its
 * value still has to be read in parse_command_line. The command word is taken first, because it
 * decides which tables are registered. The checks then run in the order of the code, and the first
 * one that fails decides the message.
 */
#include "cli/cli_options.h"

#include "batch/batch.h"
#include "batch/settings.h"
#include "cli/number_args.h"
#include "cli/sound_args.h"
#include "media_ops/extract_audio.h"
#include "version.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>

#include <stdexcept>
#include <vector>

namespace avbatch::cli {

namespace {

const QString PROGRAM = QStringLiteral("avbatch-cli");

// One option, as both the help page and the parser need it. The tables below fill the fields by
// position. Names carry no dashes: option_column adds them for the help, and the parser expects
// them bare.
struct OptionSpec {
  QStringList names;
  QString value_name; // empty: a switch
  QString description;
};

// The options of run: those of the others that do not plan.
std::vector<OptionSpec> run_options() {
  // parse_command_line asks for workers, json, quiet, shard, skip-existing, help and version
  // whatever the command is, so these have to stand both here and in common_options.
  return {
      {{"workers"}, "N", QStringLiteral("同时处理的文件数，1 到 16（默认 4）")},
      {{"json"}, {}, QStringLiteral("每完成一个任务输出一行 JSON，代替日志行")},
      {{"q", "quiet"}, {}, QStringLiteral("只输出失败的任务和最后的汇总行")},
      {{"shard"}, "K/N", QStringLiteral("多台机器分担一个计划：只运行第 K、K+N、K+2N… 个任务")},
      {{"skip-existing"}, {}, QStringLiteral("跳过已完成：输出名下已有该任务的完整结果时不再处理")},
      {{"h", "help"}, {}, QStringLiteral("显示帮助")},
      {{"version"}, {}, QStringLiteral("显示版本")},
  };
}

// The options every command takes, after its own; the plan's columns as
// `command` lists them.
std::vector<OptionSpec> common_options(Command command) {
  // Only replace has an audio column in its plan, so the help for --plan names different columns
  // there.
  const QString plan_columns = command == Command::Replace
                                   ? QStringLiteral("（源文件、输出文件、音频）")
                                   : QStringLiteral("（源文件、输出文件）");
  return {
      {{"o", "output"}, "DIR", QStringLiteral("输出文件夹（默认：第一个输入旁的 output 文件夹）")},
      {{"workers"}, "N", QStringLiteral("同时处理的文件数，1 到 16（默认 4）")},
      {{"plan"}, {}, QStringLiteral("只列出计划的任务%1，不运行").arg(plan_columns)},
      {{"n", "dry-run"}, {}, QStringLiteral("同 --plan")},
      {{"json"}, {}, QStringLiteral("每完成一个任务输出一行 JSON，代替日志行")},
      {{"q", "quiet"}, {}, QStringLiteral("只输出失败的任务和最后的汇总行")},
      {{"shard"},
       "K/N",
       QStringLiteral("多台机器分担一批：只运行整个计划的第 K、K+N、\n"
                      "K+2N… 个任务；输出名按空的输出文件夹决定，\n"
                      "名字已被占用的任务跳过，不覆盖")},
      {{"skip-existing"},
       {},
       QStringLiteral("跳过已完成：输出名下已有本任务（同样的源文件和设置）\n"
                      "未经改动的结果时不再处理，也不另存 _1 副本\n"
                      "（用于续跑中断的一批）")},
      {{"keep-dates"}, {}, QStringLiteral("保留文件日期：每个输出文件的修改时间设为其源文件的")},
      {{"keep-tree"},
       {},
       QStringLiteral("保持子文件夹结构：输入文件夹里子文件夹中的视频，\n"
                      "输出到输出文件夹下同样的子文件夹（不存在时创建）；\n"
                      "单独给出的文件仍输出到输出文件夹本身")},
      {{"h", "help"}, {}, QStringLiteral("显示帮助")},
      {{"version"}, {}, QStringLiteral("显示版本")},
  };
}

const QString MODE_HELP = QStringLiteral("视频输出：fidelity 复制视频流（默认，快）；\n"
                                         "compat 重编码为 H.264（各处都能播放，较慢）");

std::vector<OptionSpec> own_options(Command c);

// A command's own options and then its sound options.
std::vector<OptionSpec> command_options(Command c) {
  // The sound options arrive as QCommandLineOption objects and are turned back into OptionSpec, so
  // that the help and the registration treat them like the options of the tables. Their values are
  // read at the end of parse_command_line by read_sound_options.
  std::vector<OptionSpec> specs = own_options(c);
  for (const QCommandLineOption &o : sound_options_for(c))
    specs.push_back({o.names(), o.valueName(), o.description()});
  return specs;
}

std::vector<OptionSpec> own_options(Command c) {
  switch (c) {
  case Command::Extract:
    return {
        {{"format"},
         "mp3|wav|copy|flac|asr-wav",
         QStringLiteral("提取格式（默认 mp3）：copy 原样复制不转码，flac 无损，"
                        "asr-wav 为语音识别用的 16 kHz 单声道 WAV")},
        {{"all-tracks"}, {}, QStringLiteral("每条音轨各存一个文件（名称_音轨1、名称_音轨2_eng…）")},
        {{"bitrate"}, "RATE", QStringLiteral("比特率（默认 192k；只用于 mp3）")},
        {{"sample-rate"}, "HZ", QStringLiteral("采样率（默认 44100；用于 mp3、wav、flac）")},
        {{"keep-location"}, {}, QStringLiteral("音频文件也保留视频的拍摄地点（默认不写入位置）")},
    };
  case Command::Mute:
  case Command::Normalize:
    return {{{"mode"}, "fidelity|compat", MODE_HELP}};
  // Both the help and the parser take run_options for this command, so nothing is listed here.
  case Command::Run:
    return {};
  case Command::Replace:
    return {
        {{"audio"}, "PATH", QStringLiteral("音频文件或文件夹；可多次给出，至少一个")},
        {{"cycle"}, {}, QStringLiteral("循环分配：音频用完后从第一个再来")},
        {{"random"}, {}, QStringLiteral("随机分配（与 --cycle 同给时以随机为准）")},
        {{"seed"}, "N", QStringLiteral("随机分配的种子：同一种子得到同样的配对")},
        {{"pair-by-name"},
         {},
         QStringLiteral("按文件名配对：每个视频配文件名相同的音频（不计扩展名、\n"
                        "大小写、全角半角、空格和 _ - .）；没有同名音频的视频不处理")},
        {{"pairs"},
         "FILE.csv",
         QStringLiteral("按配对表配对：CSV（逗号或制表符分隔，UTF-8）的列为\n"
                        "video,audio，可加 start（音乐起点，秒）和 gain（音乐增益，\n"
                        "dB）；路径相对于表所在文件夹。给出后不需要 --audio，\n"
                        "不给输入时处理表中的全部视频")},
        {{"fade"}, "SECONDS", QStringLiteral("结尾淡出秒数（默认 1.5，0 为不淡出）")},
        {{"mode"}, "fidelity|compat", MODE_HELP},
        {{"add-track"},
         {},
         QStringLiteral("保留原音轨（新增一条音轨）：保留视频的所有音轨、字幕和章节，"
                        "新声音作为一条新增音轨（默认播放）")},
        {{"track-title"},
         "TITLE",
         QStringLiteral("新增音轨的标题（默认“配乐”；需与 --add-track 同用）")},
        {{"track-language"},
         "CODE",
         QStringLiteral("新增音轨的语言，三个字母的代码，如 chi、eng（需与 --add-track 同用）")},
    };
  }
  return {};
}

// A row of the command table. The name is compared with the first argument exactly, letter case
// included; synopsis and summary serve only the help pages.
struct CommandInfo {
  Command command;
  QString name;
  QString synopsis;
  QString summary;
};

// The table is built on the first call and lives until the program ends, which lets
// parse_command_line keep a pointer to a row. The order of the rows is their order in the general
// help.
const std::vector<CommandInfo> &commands() {
  static const std::vector<CommandInfo> all{
      {Command::Extract, "extract", QStringLiteral("extract [选项] INPUT..."),
       QStringLiteral("提取每个视频的音轨，存为 MP3、WAV、FLAC 或原样复制")},
      {Command::Mute, "mute", QStringLiteral("mute [选项] INPUT..."),
       QStringLiteral("为每个视频生成去掉声音的副本（MP4）")},
      {Command::Replace, "replace",
       QStringLiteral("replace --audio PATH [--audio PATH ...] [选项] INPUT..."),
       QStringLiteral("为每个视频换上（或加上）音频文件的声音，输出 MP4")},
      {Command::Normalize, "normalize", QStringLiteral("normalize [选项] INPUT..."),
       QStringLiteral("把每个视频的声音统一到同一响度（默认 -14 LUFS），画面不变，输出 MP4")},
      {Command::Run, "run", QStringLiteral("run [选项] PLAN"),
       QStringLiteral("运行计划文件（--plan --json 写出）中的任务，不再读取文件夹")},
  };
  return all;
}

// The left column of the help. The names "o" and "output" with the value name DIR give "  -o,
// --output DIR"; a name of one letter gets one dash, a longer one two.
QString option_column(const OptionSpec &o) {
  QStringList names;
  for (const QString &n : o.names)
    names << (n.size() == 1 ? "-" + n : "--" + n);
  QString col = "  " + names.join(", ");
  if (!o.value_name.isEmpty())
    col += " " + o.value_name;
  return col;
}

// Lines of at most about 80 columns: the option, then its description
// beside it or, when the option is long, on the next line.
QString options_help(const std::vector<OptionSpec> &options) {
  constexpr int DESC_COLUMN = 26;
  QString out;
  for (const OptionSpec &o : options) {
    QString col = option_column(o);
    // At least two spaces must separate the option from its description. "  --mode
    // fidelity|compat" is 24 wide, and 24 + 2 just fits in 26; the entry for --format is 36 wide,
    // so its description starts on the next line, indented to the same column.
    if (col.size() + 2 > DESC_COLUMN)
      out += col + "\n" + QString(DESC_COLUMN, ' ');
    else
      out += col.leftJustified(DESC_COLUMN, ' ');
    // The description may hold line breaks of its own; each continued line is indented to the
    // description column. The replacement works on a copy, since replace() changes the string it
    // is called on.
    out += QString(o.description).replace("\n", "\n" + QString(DESC_COLUMN, ' ')) + "\n";
  }
  return out;
}

const QString INPUTS_HELP =
    QStringLiteral("输入：视频文件或文件夹。文件按给出的顺序，文件夹里的视频（含子文件夹）\n"
                   "按文件名自然顺序（第2集 在 第10集 之前）加入；重复的只算一次。\n");

// These numbers have to agree with the EXIT_ constants of cli_batch.h. 143 and 129 are 128 plus
// the signal number, SIGTERM (15) and SIGHUP (1), as CliBatch::on_signal forms them.
const QString EXIT_HELP =
    QStringLiteral("退出状态：0 全部完成或跳过；1 有任务失败；2 用法错误或没有输入；\n"
                   "3 找不到 ffmpeg；130 被 Ctrl-C 中断；143、129 被 SIGTERM、SIGHUP 终止。\n");

QString general_help() {
  QString out = QStringLiteral("用法：%1 <命令> [选项] 输入...\n\n").arg(PROGRAM);
  out += QStringLiteral("不开窗口，用与 avbatch 窗口相同的规则批量处理视频的声音。\n\n命令：\n");
  // The padding does not cut longer names: "normalize" has 9 letters and keeps one space before
  // its summary, while a name of 10 or more would run into it.
  for (const CommandInfo &c : commands())
    out += "  " + c.name.leftJustified(10, ' ') + c.summary + "\n";
  out += "\n" + INPUTS_HELP + "\n";
  out += QStringLiteral("每个命令的选项：%1 <命令> --help\n").arg(PROGRAM);
  out += QStringLiteral(
      "标准输出：每完成一个文件一行日志，最后一行汇总；标准错误：在终端上显示进度。\n");
  out += "\n" + EXIT_HELP;
  return out;
}

const QString PLAN_HELP =
    QStringLiteral("PLAN：由 extract、mute 或 replace 加 --plan --json 写出的计划文件。\n"
                   "每个任务按计划中的源文件、输出名和设置运行；源文件不在或已改变的任务\n"
                   "失败并说明原因，其余照常。多台机器可各取一份（--shard），共用一个计划。\n");

QString command_help(const CommandInfo &c) {
  // One arg() call with three values replaces all markers in a single pass, so a percent sign
  // inside a synopsis or summary is not taken for a marker.
  QString out = QStringLiteral("用法：%1 %2\n\n%3。\n\n").arg(PROGRAM, c.synopsis, c.summary);
  // The help of run ends early: its argument is a plan file, so the text about video files and
  // folders does not apply, and it has an option list of its own.
  if (c.command == Command::Run) {
    out += PLAN_HELP + "\n" + QStringLiteral("选项：\n") + options_help(run_options());
    out += "\n" + EXIT_HELP;
    return out;
  }
  out += INPUTS_HELP + "\n";
  // Two lists are printed one after the other but read as one, because options_help aligns the
  // descriptions to a fixed column.
  out += QStringLiteral("选项：\n") + options_help(command_options(c.command)) +
         options_help(common_options(c.command));
  out += "\n" + EXIT_HELP;
  return out;
}

// Adds a line that says where the usage is explained: the page of the command once it is known,
// otherwise the general help. The options of the result stay empty.
ParsedCommandLine usage_error(const QString &message, const QString &command = {}) {
  const QString hint = command.isEmpty()
                           ? QStringLiteral("用法见 %1 --help").arg(PROGRAM)
                           : QStringLiteral("用法见 %1 %2 --help").arg(PROGRAM, command);
  return {ParsedCommandLine::Kind::UsageError, {}, message + "\n" + hint};
}

// QCommandLineParser's own messages, in Chinese.
QString parser_error(const QCommandLineParser &parser) {
  // Unknown options come first and are all named in one message. The parser reports them without
  // dashes, so these are put back by length: x and foo become "-x、--foo".
  if (!parser.unknownOptionNames().isEmpty()) {
    QStringList names;
    for (const QString &n : parser.unknownOptionNames())
      names << (n.size() == 1 ? "-" + n : "--" + n);
    return QStringLiteral("未知选项：") + names.join(QStringLiteral("、"));
  }
  const QString e = parser.errorText();
  // The two patterns match the parser's untranslated English sentences word for word. A sentence
  // in any other wording falls through to the last return, which shows it as it is behind a
  // Chinese prefix.
  static const QRegularExpression missing(QStringLiteral("^Missing value after '(.*)'\\.$"));
  static const QRegularExpression unexpected(QStringLiteral("^Unexpected value after '(.*)'\\.$"));
  if (const auto m = missing.match(e); m.hasMatch())
    return QStringLiteral("选项 %1 缺少取值").arg(m.captured(1));
  if (const auto m = unexpected.match(e); m.hasMatch())
    return QStringLiteral("选项 %1 不带取值").arg(m.captured(1));
  return QStringLiteral("命令行有误：") + e;
}

// Reads K/N, so "2/5" gives Shard{2, 5}. White space around the text is dropped, but signs or
// spaces inside it make the form fail. An absent result means the text is no valid share.
std::optional<Shard> read_shard(const QString &text) {
  static const QRegularExpression form(QStringLiteral("^([0-9]+)/([0-9]+)$"));
  const auto m = form.match(text.trimmed());
  if (!m.hasMatch())
    return std::nullopt;
  // The pattern admits digits of any length, so the conversion can still fail when a number is too
  // large for an int.
  bool ok_k = false, ok_n = false;
  const int k = m.captured(1).toInt(&ok_k);
  const int n = m.captured(2).toInt(&ok_n);
  // N needs no test against zero: K is at least 1 and at most N, so "1/0" fails as K > N, just as
  // "6/5" does. "0/5" fails on K.
  if (!ok_k || !ok_n || k < 1 || k > n)
    return std::nullopt;
  return Shard{k, n};
}

} // namespace

QString version_text() {
  return PROGRAM + " " + QStringLiteral(AVBATCH_VERSION);
}

ParsedCommandLine parse_command_line(const QStringList &args) {
  using Kind = ParsedCommandLine::Kind;
  // The first argument is the program's own name. An empty list gives an empty rest too, so
  // first() below is never called on nothing.
  const QStringList rest = args.mid(1);
  if (rest.isEmpty())
    return usage_error(QStringLiteral("缺少命令：extract、mute、replace 或 run"));
  const QString first = rest.first();
  // Only the first argument is looked at here. With a command in front, --help is left to the
  // parser and shows that command's page.
  if (first == "-h" || first == "--help")
    return {Kind::Help, {}, general_help()};
  if (first == "--version")
    return {Kind::Version, {}, version_text() + "\n"};

  const CommandInfo *info = nullptr;
  for (const CommandInfo &c : commands())
    if (c.name == first)
      info = &c;
  if (!info) {
    // An option in front of the command gets its own message, since calling it an unknown command
    // would mislead.
    if (first.startsWith('-'))
      return usage_error(
          QStringLiteral("请先给出命令（extract、mute、replace 或 run），再给选项：") + first);
    return usage_error(
        QStringLiteral("未知命令：%1（可用：extract、mute、replace、run）").arg(first));
  }

  QCommandLineParser parser;
  std::vector<OptionSpec> specs;
  // Only the options of the chosen command are registered, so one that is not in its lists is
  // refused by the parser as unknown.
  if (info->command == Command::Run) {
    specs = run_options();
  } else {
    specs = command_options(info->command);
    for (const OptionSpec &o : common_options(info->command))
      specs.push_back(o);
  }
  // An empty value name makes QCommandLineOption a switch; with any other the option demands a
  // value.
  for (const OptionSpec &o : specs)
    parser.addOption(QCommandLineOption(o.names, o.description, o.value_name));
  // The program name, then the command's own arguments.
  if (!parser.parse(QStringList{args.value(0, PROGRAM)} + rest.mid(1)))
    return usage_error(parser_error(parser), info->name);
  // parse() neither prints nor exits, so help and version are answered here. Coming after the
  // parse, "extract --bogus --help" reports the unknown option; coming before the value checks,
  // "extract --workers 99 --help" still shows the help.
  if (parser.isSet("help"))
    return {Kind::Help, {}, command_help(*info)};
  if (parser.isSet("version"))
    return {Kind::Version, {}, version_text() + "\n"};

  CliOptions o;
  o.command = info->command;
  o.inputs = parser.positionalArguments();
  // The parser warns when asked for an option that was never registered. Options missing from
  // run_options are therefore asked for only after the command has been tested, here and in the
  // lines below.
  if (info->command != Command::Run && parser.isSet("output"))
    o.out_dir = parser.value("output");
  // --plan and --dry-run are separate entries in the table with one meaning, so either one sets
  // the flag.
  o.plan_only = info->command != Command::Run && (parser.isSet("plan") || parser.isSet("dry-run"));
  o.json = parser.isSet("json");
  o.quiet = parser.isSet("quiet");
  o.skip_existing = parser.isSet("skip-existing");
  o.keep_dates = info->command != Command::Run && parser.isSet("keep-dates");
  o.keep_tree = info->command != Command::Run && parser.isSet("keep-tree");
  o.keep_location = info->command == Command::Extract && parser.isSet("keep-location");

  if (parser.isSet("workers")) {
    bool ok = false;
    o.workers = parser.value("workers").trimmed().toInt(&ok);
    // A value outside the range is refused, not moved to the nearest limit. The help texts of
    // run_options and common_options spell out the range and the default, so they have to change
    // along with these constants.
    if (!ok || o.workers < MIN_WORKERS || o.workers > MAX_WORKERS)
      return usage_error(QStringLiteral("--workers 应为 %1 到 %2 之间的整数：%3")
                             .arg(MIN_WORKERS)
                             .arg(MAX_WORKERS)
                             .arg(parser.value("workers")),
                         info->name);
  } else {
    o.workers = DEFAULT_WORKERS;
  }
  if (parser.isSet("shard")) {
    o.shard = read_shard(parser.value("shard"));
    if (!o.shard)
      return usage_error(
          QStringLiteral("--shard 应为 K/N（1 ≤ K ≤ N），例如 2/5：%1").arg(parser.value("shard")),
          info->name);
  }

  // read_number fills this in. When it is empty after the call, the option counts as not given and
  // the default is used.
  std::optional<double> number;
  switch (info->command) {
  case Command::Run:
    if (o.inputs.size() != 1)
      return usage_error(QStringLiteral("run 需要正好一个计划文件"), info->name);
    // Takes the plan file out of the inputs, which leaves that list empty.
    o.plan_file = o.inputs.takeFirst();
    // Returns before the shared end of the function: run has no sound options registered, and its
    // emptied input list would be refused there.
    return {Kind::Run, o, {}};
  case Command::Extract:
    if (parser.isSet("format")) {
      const std::optional<AudioFormat> format = audio_format_named(parser.value("format"));
      // Unlike read_audio_format, which turns unknown text into MP3 for the window, the command
      // line refuses it.
      if (!format)
        return usage_error(QStringLiteral("--format 只能是 mp3、wav、copy、flac 或 asr-wav：%1")
                               .arg(parser.value("format")),
                           info->name);
      o.format = *format;
    }
    o.all_tracks = parser.isSet("all-tracks");
    // A setting the format has no use for is refused rather than ignored
    // without a word; only when given, the defaults stand for nothing.
    // WAV has always taken a --bitrate it ignores; scripts may pass one.
    if (parser.isSet("bitrate") && !format_takes_bitrate(o.format) && o.format != AudioFormat::Wav)
      return usage_error(QStringLiteral("--bitrate 只用于 mp3 格式，--format %1 不使用比特率")
                             .arg(audio_format_name(o.format)),
                         info->name);
    if (parser.isSet("sample-rate") && !format_takes_sample_rate(o.format))
      return usage_error(QStringLiteral("--sample-rate 只用于 mp3、wav 和 flac 格式，"
                                        "--format %1 不使用采样率")
                             .arg(audio_format_name(o.format)),
                         info->name);
    // read_extract_options drops the loudness of a copy silently; on the command line the
    // combination is an error, so nobody waits for a change that does not happen.
    if (parser.isSet("loudness") && o.format == AudioFormat::Copy)
      return usage_error(QStringLiteral("--format copy 原样复制声音，不能同时使用 --loudness"),
                         info->name);
    o.bitrate =
        parser.isSet("bitrate") ? parser.value("bitrate") : QString::fromUtf8(DEFAULT_BITRATE);
    if (auto e = read_number(parser, "sample-rate", SAMPLE_RATE_HZ_RANGE, number))
      return usage_error(*e, info->name);
    // Has to be settled before the MP3 check that follows, which judges the bitrate together with
    // the sample rate.
    o.sample_rate = number ? int(*number) : DEFAULT_SAMPLE_RATE;
    // Refused here, in the option's own name, rather than by every job; and
    // a rate the encoder would quietly change is refused too.
    // The default is left to the encoder at rates where it has none of that
    // size (it takes the nearest).
    if (o.format == AudioFormat::Mp3 && parser.isSet("bitrate"))
      if (const std::optional<QString> problem = mp3_bitrate_problem(o.bitrate, o.sample_rate))
        return usage_error(QStringLiteral("--bitrate 无效：%1（%2）").arg(o.bitrate, *problem),
                           info->name);
    break;
  case Command::Replace:
    o.audios = parser.values("audio");
    o.cycle = parser.isSet("cycle");
    o.random = parser.isSet("random");
    o.by_name = parser.isSet("pair-by-name");
    // Empty when --pairs is not given, which the check for missing inputs at the end relies on.
    o.pairs_file = parser.value("pairs");
    // Tests for the option and not for its text: an empty --pairs value then gets its own message,
    // where it would otherwise be reported as a missing --audio.
    if (parser.isSet("pairs")) {
      if (o.pairs_file.trimmed().isEmpty())
        return usage_error(QStringLiteral("--pairs 缺少配对表文件"), info->name);
      if (!o.audios.isEmpty())
        return usage_error(QStringLiteral("--pairs 的配对表已给出音频，不能同时使用 --audio"),
                           info->name);
      // The table already settles which audio goes with which video, so a second pairing rule
      // would have nothing to decide.
      if (o.by_name || o.cycle || o.random)
        return usage_error(QStringLiteral("--pairs 不能与 --pair-by-name、--cycle 或 --random "
                                          "同时使用"),
                           info->name);
    } else if (o.audios.isEmpty()) {
      return usage_error(QStringLiteral("replace 需要 --audio 给出音频文件或文件夹"), info->name);
    }
    // --cycle together with --random is let through, as the help describes; only pairing by name
    // excludes both.
    if (o.by_name && (o.cycle || o.random))
      return usage_error(QStringLiteral("--pair-by-name 不能与 --cycle 或 --random 同时使用"),
                         info->name);
    if (parser.isSet("seed")) {
      bool ok = false;
      o.seed = parser.value("seed").trimmed().toULongLong(&ok);
      if (!ok)
        return usage_error(QStringLiteral("--seed 应为非负整数：%1").arg(parser.value("seed")),
                           info->name);
    }
    // Each machine works out the whole plan and runs its own part of it, so the random draws have
    // to repeat exactly. A run without --shard needs no seed.
    if (o.random && o.shard && !o.seed)
      return usage_error(QStringLiteral("--random 与 --shard 同用时必须给出 --seed，"
                                        "各台机器才能得到同样的配对"),
                         info->name);
    if (auto e = read_number(parser, "fade", FADE_OUT_SEC_RANGE, number))
      return usage_error(*e, info->name);
    // Only an absent option gives the default: "--fade 0" holds a number and stays 0, which means
    // no fade.
    o.fade_out_sec = number.value_or(DEFAULT_FADE_OUT_SEC);
    o.added_track.on = parser.isSet("add-track");
    // Both options describe the added track, so without --add-track there is nothing they could
    // apply to.
    for (const char *name : {"track-title", "track-language"})
      if (parser.isSet(name) && !o.added_track.on)
        return usage_error(QStringLiteral("--%1 需与 --add-track 同用").arg(name), info->name);
    if (parser.isSet("track-title")) {
      // Trimmed before the test, so a title of spaces alone is refused as empty and does not
      // quietly become the default title.
      o.added_track.title = parser.value("track-title").trimmed();
      if (o.added_track.title.isEmpty())
        return usage_error(QStringLiteral("--track-title 不能为空"), info->name);
    }
    if (parser.isSet("track-language")) {
      // Lower case is applied before the check, so "ENG" is taken as "eng"; the error message
      // quotes the text as it was typed.
      o.added_track.language = parser.value("track-language").trimmed().toLower();
      if (!is_language_code(o.added_track.language))
        return usage_error(
            QStringLiteral("--track-language 应为三个字母的语言代码，如 chi、eng：%1")
                .arg(parser.value("track-language")),
            info->name);
    }
    // replace goes on to the reading of --mode that it shares with normalize and mute. The order
    // of the cases matters: this one has to stay directly above them. extract has no --mode and
    // leaves the switch with its own break.
    [[fallthrough]];
  case Command::Normalize:
  case Command::Mute: {
    // value() gives an empty text both for a missing option and for an empty value. The isSet test
    // tells them apart: without --mode the result is fidelity, while an empty value is refused.
    // Letter case does not matter, so "Compat" is accepted.
    const QString mode = parser.value("mode").trimmed().toLower();
    if (!parser.isSet("mode") || mode == "fidelity")
      o.mode = VideoMode::Fidelity;
    else if (mode == "compat")
      o.mode = VideoMode::Compat;
    else
      return usage_error(
          QStringLiteral("--mode 只能是 fidelity 或 compat：%1").arg(parser.value("mode")),
          info->name);
    break;
  }
  }

  // Shared by the four commands that plan. An error in a command's own options has already
  // returned by now, so it is reported ahead of one in the sound options.
  if (const std::optional<QString> error = read_sound_options(parser, o.sound))
    return usage_error(*error, info->name);

  // A pairing table names its videos itself.
  if (o.inputs.isEmpty() && o.pairs_file.isEmpty())
    return usage_error(QStringLiteral("没有给出输入：请给出视频文件或文件夹"), info->name);
  // The inputs can be empty here only for replace with --pairs, since no other case fills
  // pairs_file.
  return {Kind::Run, o, {}};
}

} // namespace avbatch::cli
