#include "cli/cli_main.h"

#include "batch/program_end.h"
#include "cli/cli_batch.h"
#include "cli/cli_options.h"
#include "cli/cli_plan.h"
#include "cli/input_notes.h"
#include "media_ops/ffmpeg_tool.h"

#include <QCoreApplication>

namespace avbatch::cli {

namespace {

const QString PREFIX = QStringLiteral("avbatch-cli：");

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
  const CliOptions &o = cmd.options;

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
    terminal.err(PREFIX + left_out_warning(int(plan.left_out.size())) + '\n');

  if (o.plan_only) {
    for (std::size_t i : plan.selected)
      terminal.out((o.json ? plan_json(plan.jobs[i], i) : plan_line(plan.jobs[i], i)) + '\n');
    for (const MediaPath &video : plan.left_out)
      terminal.out(left_out_plan_line(video, o.json) + '\n');
    return EXIT_ALL_DONE;
  }

  if (!ensure_ffmpeg_located()) {
    terminal.err(PREFIX + QString::fromUtf8(MISSING_FFMPEG_TITLE) + '\n' +
                 missing_ffmpeg_message() + '\n');
    return EXIT_NO_FFMPEG;
  }

  CliBatch batch(std::move(plan.jobs), std::move(plan.selected), o.workers, o.json, terminal);
  // The watcher the window uses too: among other things, a signal that is
  // ignored when the program starts (nohup, a script's background job)
  // stays ignored.
  const TerminationSignalWatcher termination(
      [&batch](int signal_number) { batch.on_signal(signal_number); });
  QObject::connect(&batch, &CliBatch::finished, &app, &QCoreApplication::exit);
  batch.start();
  return app.exec();
}

} // namespace avbatch::cli
