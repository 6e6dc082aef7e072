#pragma once

// The numbers on avbatch-cli's command line, read against the range each
// setting has (media_ops/setting_ranges.h), so that the command line takes
// what the window's controls take.

#include "media_ops/setting_ranges.h"

#include <QString>

#include <optional>

class QCommandLineParser;

namespace avbatch::cli {

// Reads the value of option `name` (without its dashes) into `into` when the
// option was given: a number in `range`, and a whole number where the range
// has no decimals, white space around it allowed. Returns the message of the
// usage error otherwise, which names the option and its range; nothing when
// the option is absent (then `into` is left as it is).
std::optional<QString> read_number(const QCommandLineParser &parser, const QString &name,
                                   const SettingRange &range, std::optional<double> &into);

} // namespace avbatch::cli
