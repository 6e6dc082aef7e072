#pragma once

// What the three commands turn the window's state into: one job per video
// (or per video and audio pair), each holding copies of all its values. The
// jobs of one batch share one set of output-name claims, so no two of them
// ever write one output file.

#include "batch/job.h"
#include "batch/pairing.h"
#include "media_files/media_path.h"

#include <QList>
#include <QString>

#include <vector>

namespace avbatch {

std::vector<Job> plan_extract_jobs(const QList<MediaPath> &videos, const MediaPath &out_dir,
                                   const QString &fmt, const QString &bitrate, int samplerate);

std::vector<Job> plan_mute_jobs(const QList<MediaPath> &videos, const MediaPath &out_dir,
                                const QString &mode);

// One replacement job per (video, audio file) pair; each job gets a list of
// exactly that one audio file.
std::vector<Job> plan_replace_jobs(const std::vector<VideoAudioPair> &pairs,
                                   const MediaPath &out_dir, double fade_out_sec,
                                   const QString &mode);

} // namespace avbatch
