#pragma once

// The sound options are the only values the window keeps between runs:
// they are read when the window opens and written when the dialog is
// accepted. Nothing else goes into these settings.

#include "media_ops/sound_options.h"

#include <QSettings>

#include <memory>

namespace avbatch {

// Where the window keeps them: the user's settings of "avbatch" (on Linux
// ~/.config/avbatch/avbatch.conf).
std::unique_ptr<QSettings> window_settings();

// The options stored in `settings` (group "sound"); a value that is missing,
// cannot be read or lies outside its range (media_ops/setting_ranges.h) is
// the option's default.
SoundOptions load_sound_options(QSettings &settings);

// Stores `options` in `settings` (group "sound"); a music gain left to its
// default is stored as absent.
void save_sound_options(QSettings &settings, const SoundOptions &options);

} // namespace avbatch
