#pragma once

// The names of the files a job writes beside its outputs while it runs: the
// temporary output, which takes the output's name once it is finished, and
// the replacement's temporary audio. A crash or a kill can leave them
// behind; they are never anyone's input.

#include <QString>

namespace avbatch {

// ".avbatch-" + `random_hex` + `extension`: a hidden name, and the extension
// still picks the container.
QString temp_output_file_name(const QString &random_hex, const QString &extension);

// `stem` + "_tmp_audio_" + `hex8` (8 lower-case hexadecimal digits) + ".m4a".
QString temp_audio_file_name(const QString &stem, const QString &hex8);

// The lock file by which a run claims the output name `name` while it makes
// it: ".avbatch-", 16 hexadecimal digits of a hash of the name (letter case
// aside) and ".claim".
QString claim_file_name(const QString &name);

// Whether `name` is a name the three above give.
bool is_temp_name(const QString &name);

} // namespace avbatch
