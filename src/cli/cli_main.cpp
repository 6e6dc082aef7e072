#include "cli/cli_main.h"

#include "batch/plan_file.h"
#include "batch/program_end.h"
#include "cli/cli_batch.h"
#include "cli/cli_options.h"
#include "cli/cli_plan.h"
#include "cli/input_notes.h"
#include "media_ops/ffmpeg_tool.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace avbatch::cli {

namespace {

const QString PREFIX = QStringLiteral("avbatch-cli：");

// Runs the jobs of `jobs` at the positions `selected` and returns the exit
// status once the batch has ended.
int run_batch(QCoreApplication &app, std::vector<PlannedJob> jobs,
              std::vector<std::size_t> selected, const CliOptions &o, Terminal &terminal) {
  if (!ensure_ffmpeg_located()) {
    terminal.err(PREFIX + QString::fromUtf8(MISSING_FFMPEG_TITLE) + '\n' +
                 missing_ffmpeg_message() + '\n');
    return EXIT_NO_FFMPEG;
  }
  if (const QString notice = ffmpeg_search_notice(); !notice.isEmpty())
    terminal.err(PREFIX + notice + '\n');

  CliBatch batch(std::move(jobs), std::move(selected), o.workers, o.json, o.quiet, terminal);
  // The watcher the window uses too: among other things, a signal that is
  // ignored when the program starts (nohup, a script's background job)
  // stays ignored.
  const TerminationSignalWatcher termination(
      [&batch](int signal_number) { batch.on_signal(signal_number); });
  QObject::connect(&batch, &CliBatch::finished, &app, &QCoreApplication::exit);
  batch.start();
  return app.exec();
}

// A command that plans: from its inputs to the plan, then the plan printed
// (--plan) or run.
int run_command(QCoreApplication &app, const CliOptions &o, Terminal &terminal) {
  for (const QString &missing : missing_inputs(o.inputs + o.audios))
    terminal.err(PREFIX + QStringLiteral("找不到输入，已忽略：") + missing + '\n');
  for (const QString &note : unusable_inputs(o.inputs, true) + unusable_inputs(o.audios, false))
    terminal.err(PREFIX + note + '\n');
  CliPlan plan = make_plan(o);
  for (const QString &name : plan.unreadable)
    terminal.err(PREFIX + QStringLiteral("文件名不是 UTF-8 编码，无法读取，已跳过：") + name +
                 '\n');
  for (const QString &path : plan.too_long)
    terminal.err(PREFIX + QStringLiteral("路径过长（超出系统允许的长度），无法读取，已跳过：") +
                 path + '\n');
  if (!plan.error.isEmpty()) {
    terminal.err(PREFIX + plan.error + '\n');
    return EXIT_USAGE;
  }
  if (!plan.left_out.isEmpty())
    terminal.err(PREFIX + left_out_warning(int(plan.left_out.size()), plan.rule) + '\n');

  if (o.plan_only) {
    // With --json this is the plan file that `run` reads.
    if (o.json)
      terminal.out(plan_header_line(plan.selected.size()) + '\n');
    for (std::size_t i : plan.selected)
      terminal.out((o.json ? plan_job_line(plan.jobs[i], i) : plan_line(plan.jobs[i], i)) + '\n');
    for (const MediaPath &video : plan.left_out)
      terminal.out(left_out_plan_line(video, o.json) + '\n');
    return EXIT_ALL_DONE;
  }
  return run_batch(app, std::move(plan.jobs), std::move(plan.selected), o, terminal);
}

// `run`: the jobs of a plan file, as they were planned; no folder is read.
int run_plan_file(QCoreApplication &app, const CliOptions &o, Terminal &terminal) {
  QFile file(o.plan_file);
  if (!QFileInfo(o.plan_file).isFile() || !file.open(QIODevice::ReadOnly)) {
    terminal.err(PREFIX + QStringLiteral("无法读取计划文件：") + o.plan_file + '\n');
    return EXIT_USAGE;
  }
  ReadPlan plan =
      read_plan(file.readAll(), o.skip_existing ? FinishedOutputs::Skip : FinishedOutputs::Redo);
  if (!plan.error.isEmpty()) {
    terminal.err(PREFIX + plan.error + '\n');
    return EXIT_USAGE;
  }
  std::vector<std::size_t> selected;
  for (std::size_t i = 0; i < plan.jobs.size(); ++i)
    if (!o.shard || o.shard->takes(i))
      selected.push_back(i);
  return run_batch(app, std::move(plan.jobs), std::move(selected), o, terminal);
}

} // namespace

int run(QCoreApplication &app) {
  Terminal terminal(Terminal::stderr_is_terminal());
  const ParsedCommandLine cmd = parse_command_line(QCoreApplication::arguments());
  switch (cmd.kind) {
  case ParsedCommandLine::Kind::Help:
  case ParsedCommandLine::Kind::Version:
    terminal.out(cmd.text);
    return EXIT_ALL_DONE;
  case ParsedCommandLine::Kind::UsageError:
    terminal.err(PREFIX + cmd.text + '\n');
    return EXIT_USAGE;
  case ParsedCommandLine::Kind::Run:
    break;
  }
  if (cmd.options.command == Command::Run)
    return run_plan_file(app, cmd.options, terminal);
  return run_command(app, cmd.options, terminal);
}

} // namespace avbatch::cli
