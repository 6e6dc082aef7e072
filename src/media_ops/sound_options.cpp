/*
 * Maps each ducking level to its depth and its name, reads a name back, and tells whether a set of
 * options departs from the plain job.
 */
#include "media_ops/sound_options.h"

namespace avbatch {

double ducking_depth_db(Ducking ducking) {
  switch (ducking) {
  case Ducking::Off:
    return 0;
  case Ducking::Light:
    return 4;
  case Ducking::Medium:
    return 8;
  case Ducking::Strong:
    return 14;
  }
  return 0;
}

QString ducking_name(Ducking ducking) {
  switch (ducking) {
  case Ducking::Off:
    return QStringLiteral("off");
  case Ducking::Light:
    return QStringLiteral("light");
  case Ducking::Medium:
    return QStringLiteral("medium");
  case Ducking::Strong:
    return QStringLiteral("strong");
  }
  return {};
}

// Compares against ducking_name itself, so the two directions cannot drift apart. " Light " gives
// Light; an empty or unknown name gives nothing.
std::optional<Ducking> ducking_from_name(const QString &name) {
  for (const Ducking d : {Ducking::Off, Ducking::Light, Ducking::Medium, Ducking::Strong})
    if (name.trimmed().compare(ducking_name(d), Qt::CaseInsensitive) == 0)
      return d;
  return std::nullopt;
}

// A music gain given as 0 changes nothing, but a loudness target counts whatever its value.
bool SoundOptions::any() const {
  // The own sound's gain and the ducking act only on a kept own sound.
  return keep_original || (music_gain_db && *music_gain_db != 0) || loudness_lufs.has_value() ||
         fade_in_sec > 0 || start_sec > 0;
}

} // namespace avbatch
