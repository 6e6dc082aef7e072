/*
 * Calls a job and turns an exception into a failed result; one outside std::exception has no
 * message, so its text ends after the prefix.
 */
#include "batch/job.h"

#include <exception>

namespace avbatch {

JobResult run_job(const Job &job) {
  try {
    return job();
  } catch (const std::exception &e) {
    return JobResult::failed(FailReason::Error,
                             QStringLiteral("出错：") + QString::fromUtf8(e.what()));
  } catch (...) {
    return JobResult::failed(FailReason::Error, QStringLiteral("出错："));
  }
}

} // namespace avbatch
