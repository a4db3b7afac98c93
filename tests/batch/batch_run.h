/*
 * Feeds a script to runBatch and returns its exit status with the text of both output streams:
 * runScript wraps a string in a stream and passes it to runInput, which also accepts a stream that
 * a test has built itself.
 */
#pragma once
// Runs a batch script in-process on string streams and keeps what it wrote.

#include "batch/batch.h"

#include <sstream>
#include <string>
#include <vector>

namespace tav::test {

struct BatchRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline BatchRun runInput(std::istream& input, const std::vector<std::string>& files,
                         const ProgressLineTarget& progress = {}) {
    std::ostringstream out;
    std::ostringstream err;
    BatchRun run;
    run.status = runBatch(input, files, out, err, progress);
    run.out = out.str();
    run.err = err.str();
    return run;
}

inline BatchRun runScript(const std::string& script, const std::vector<std::string>& files = {},
                          const ProgressLineTarget& progress = {}) {
    std::istringstream input(script);
    return runInput(input, files, progress);
}

} // namespace tav::test
