/*
 * Opens a file or a process and returns the source, typed as a DataSource, together with its error
 * text.
 */
#include "source/source_opening.h"

#include "source/file_source.h"
#include "source/process_source.h"

namespace tav {

OpenedSource openFileSource(const std::string& path) {
    OpenedSource opened;
    opened.source = FileSource::open(path, opened.error);
    return opened;
}

OpenedSource openProcessSource(std::int64_t processId) {
    OpenedSource opened;
    // The call gets the result's own error field, so nothing needs copying afterwards.
    opened.source = ProcessSource::open(processId, opened.error);
    return opened;
}

} // namespace tav
