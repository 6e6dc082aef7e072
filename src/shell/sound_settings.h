#pragma once

// The sound options are the only values the window keeps between runs:
// they are read when the window opens and written when the dialog is
// accepted. Nothing else goes into these settings.

#include "media_ops/sound_options.h"

class QSettings;

namespace avbatch {

// The options stored in `settings` (group "sound"); a value that is missing
// or cannot be read is the option's default.
SoundOptions load_sound_options(QSettings &settings);

// Stores `options` in `settings` (group "sound"); a music gain left to its
// default is stored as absent.
void save_sound_options(QSettings &settings, const SoundOptions &options);

} // namespace avbatch
