/*
 * Reads one numeric option and checks it against its range: number_in parses and tests,
 * read_number adds the check for presence and the error text. Absence and success both return
 * nothing, so a caller that reuses `into` must reset it beforehand to tell them apart.
 */
#include "cli/number_args.h"

#include <QCommandLineParser>

#include <cmath>

namespace avbatch::cli {

namespace {

std::optional<double> number_in(const QString &text, const SettingRange &range) {
  bool ok = false;
  const double value =
      range.decimals == 0 ? double(text.trimmed().toLongLong(&ok)) : text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value) || !range.contains(value))
    return std::nullopt;
  return value;
}

} // namespace

std::optional<QString> read_number(const QCommandLineParser &parser, const QString &name,
                                   const SettingRange &range, std::optional<double> &into) {
  // Not isSet(), which warns about the options a command does not take.
  if (!parser.optionNames().contains(name))
    return std::nullopt;
  const QString given = parser.value(name);
  const std::optional<double> value = number_in(given, range);
  if (!value)
    return (range.decimals == 0 ? QStringLiteral("--%1 应为 %2 到 %3 之间的整数：%4")
                                : QStringLiteral("--%1 应为 %2 到 %3 之间的数：%4"))
        .arg(name)
        .arg(range.min)
        .arg(range.max)
        .arg(given);
  into = value;
  return std::nullopt;
}

} // namespace avbatch::cli
