#pragma once

#include <QString>

#include <functional>

namespace avbatch {

// One deferred unit of work of a batch. It carries copies of all its
// parameters, runs on a worker thread, and returns its result text for the
// log or throws (std::exception with a UTF-8 message) on failure.
using Job = std::function<QString()>;

} // namespace avbatch
