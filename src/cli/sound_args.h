#pragma once

// The sound options of avbatch-cli: replace --keep-original [--original-gain
// DB] [--music-gain DB] [--duck off|light|medium|strong] [--loudness LUFS]
// [--fade-in SECONDS] [--start SECONDS], and extract --loudness LUFS.

#include "cli/cli_options.h"
#include "media_ops/sound_options.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>

#include <optional>

class QCommandLineParser;

namespace avbatch::cli {

// The sound options a command takes, with their help texts: all of them for
// a replacement, --loudness for an extraction, none for a silent copy.
QList<QCommandLineOption> sound_options_for(Command c);

// Reads the sound options that `parser` found into `sound`. Returns the
// message of a usage error: a number that does not read or lies outside
// its range, an unknown --duck level, or --original-gain or --duck without
// --keep-original.
std::optional<QString> read_sound_options(const QCommandLineParser &parser, SoundOptions &sound);

} // namespace avbatch::cli
