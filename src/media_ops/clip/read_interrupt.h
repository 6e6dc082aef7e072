#pragma once

// A way to end the clip layer's reads from outside: every file the layer
// opens, to read or to write, carries libavformat's interrupt callback, and
// the callback asks the switch this sets (see detail::media_interrupt).

namespace avbatch::clip {

// Ends every read and write of a media file that is under way, on any
// thread, and makes every later one fail at once with a ClipError. For the
// way out of the program: a job inside the libraries then stops at its next
// buffer instead of running on while the program removes its files. Never
// undone.
void end_media_reads();

} // namespace avbatch::clip
