#pragma once

// Pairing by file name: a video takes the audio file whose name says the
// same, written however a camera, a recorder or a person typed it
// ("clip_01.mp4" and "Clip 01.wav", "ＣＬＩＰ－０１.mp3").

#include "batch/pairing.h"
#include "media_files/media_path.h"

#include <QList>
#include <QString>

#include <vector>

namespace avbatch {

// The form two names are compared in: compatibility-normalised (full-width
// letters, digits and signs become their usual forms), letter case folded,
// white space and the separators "_", "-" and "." removed.
QString name_pairing_key(const QString &name);

// Each video (in their order) with the audio file whose name without its
// extension has the video's key. Among several, the one in the video's own
// folder, then the first in the audios' order (natural order, when the
// caller sorted them). Videos without one are left out.
std::vector<VideoAudioPair> pair_videos_by_name(const QList<MediaPath> &videos,
                                                const QList<MediaPath> &audios);

} // namespace avbatch
