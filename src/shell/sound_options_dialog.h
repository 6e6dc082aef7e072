#pragma once

// The window's "声音选项…" dialog: what the replacement does to the sound
// besides fitting it (the video's own sound under the music, ducking,
// loudness, fade-in, start point) and the loudness of extracted files.

#include "media_ops/sound_options.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;

namespace avbatch {

class SoundOptionsDialog : public QDialog {
  Q_OBJECT
public:
  explicit SoundOptionsDialog(const SoundOptions &start, QWidget *parent = nullptr);

  // The values the controls hold now.
  SoundOptions options() const;

private:
  void create_controls();
  void show_options(const SoundOptions &o);
  // The music's gain shows its default for the own sound's checkbox until
  // the user sets it.
  void follow_keep_original();
  // The controls that act on the own sound only, enabled only with it.
  void grey_own_sound_controls();

  QCheckBox *keep_original_ = nullptr;
  QDoubleSpinBox *original_gain_ = nullptr;
  QDoubleSpinBox *music_gain_ = nullptr;
  QComboBox *ducking_ = nullptr;
  QComboBox *loudness_ = nullptr;
  QDoubleSpinBox *fade_in_ = nullptr;
  QDoubleSpinBox *start_ = nullptr;
  bool music_gain_set_ = false; // by the user, or by the options shown at start
  bool showing_ = false;        // values set by the program, not the user
};

} // namespace avbatch
