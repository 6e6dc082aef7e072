#pragma once

#include "media_ops/job_result.h"

#include <functional>

namespace avbatch {

// One deferred unit of work of a batch. It carries copies of all its
// parameters, runs on a worker thread, and returns its result or throws
// (std::exception with a UTF-8 message) on failure.
using Job = std::function<JobResult()>;

// Runs one job: its result, or for whatever it throws a failed result whose
// log text is "出错：" + the exception's message. Nothing escapes.
JobResult run_job(const Job &job);

} // namespace avbatch
