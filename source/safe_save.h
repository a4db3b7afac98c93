#pragma once
// Saving a buffer into a file without ever leaving a half-written target.
//
// A regular (or missing) target is built in a temporary file beside it: a
// copy of the original file (or, when there is none or it cannot be copied,
// of the existing target; or nothing), the runs written over it in order,
// flushed to the disk, then renamed over the target. The target keeps its
// mode; a new file gets rw for everyone the umask allows. A block device is
// written in place. Any failed step removes the temporary file and leaves
// the target as it was.

#include "source/file_source.h"
#include "source/types.h"
#include "source/work_progress.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tav {

// length bytes at address; later runs win where runs overlap. A run with a
// patternLength between 1 and length - 1 is bytes[0, patternLength) repeated
// from its start (a fill keeps only its pattern); otherwise bytes holds all
// length bytes.
struct ByteRun {
    Address address = 0;
    Size length = 0;
    const Byte* bytes = nullptr;
    Size patternLength = 0;
};

// What a save without an original lays the runs over: the bytes the target
// already holds, or nothing (a file written anew, such as exported patches;
// a disk is then refused).
enum class SaveBase { Underlay, Replace };

// What a save does with an existing target that has more than one name
// (hard links) or whose owner it cannot keep: ask (the save fails with
// SaveProblem::NeedsChoice and says what would be lost), write it in place
// (its names and owner kept; not atomic, so a backup copy NAME.tav-backup
// stays beside it until the new bytes are synced), or replace it by a new
// file as any other save does.
enum class TargetWay { Ask, InPlace, Replace };

enum class SaveProblem {
    None,          // saved, or failed for the reason given
    SourceChanged, // the original changed on disk during the save
    NeedsChoice,   // see TargetWay::Ask
};

// length bytes of the original from offset from, which the saved file holds
// at offset to.
struct MovedStretch {
    Size from = 0;
    Size to = 0;
    Size length = 0;
};

// length bytes at offset to of the saved file that the buffer works out as
// they are written (bytes combined with a pattern): SaveRequest::readShown
// gives them, a piece at a time.
struct ShownStretch {
    Size to = 0;
    Size length = 0;
};

struct SaveRequest {
    SaveBase base = SaveBase::Underlay;
    // Bytes were inserted or deleted: the saved file is length bytes long
    // and holds of the original only the stretches (in any order, apart),
    // holes kept; the runs lie at offsets of the saved file. A disk, whose
    // size is fixed, and a target written in place refuse such a save.
    bool moved = false;
    std::vector<MovedStretch> stretches;
    Size length = 0;
    // Laid out in pieces without moving (bytes combined with a pattern):
    // the saved file is made as a moved one is, from the stretches, the
    // shown stretches and the runs, and a disk or a target written in place
    // take it as an ordinary save.
    bool laidOut = false;
    // Written after the stretches and before the runs, which never overlap
    // them; readShown(offset, length, destination) fills length bytes of
    // the saved file from offset on, on a thread of the save's own, and
    // false (the save fails) when they could not all be read.
    std::vector<ShownStretch> shown;
    std::function<bool(Size, Size, Byte*)> readShown;
    WorkProgress* progress = nullptr;
    // The original's path, which messages name, and its identity when the
    // save began: just before the saved file is put in place the file there
    // must still be that one, or the copy is dropped (SourceChanged).
    std::string originalName;
    std::optional<FileIdentity> originalIdentity;
    TargetWay way = TargetWay::Ask;
    // Called on the saving thread after each step of the copy (32 MiB or
    // less of the original, each patch's bytes, once at the end), with the
    // bytes of that step: what must happen while a save runs (a test's
    // racing writer) waits on it, not on the clock.
    std::function<void(Size)> stepDone;
};

struct SaveResult {
    std::unique_ptr<FileSource> saved; // the saved file, or nothing on failure
    std::string error;
    SaveProblem problem = SaveProblem::None;
};

// Writes original's bytes and runs into target, as the overload below does,
// with what request says. Of the original exactly the length it had when it
// was opened is copied (what the buffer showed): one cut short since fails
// the save, naming the bytes it no longer holds. Its extended attributes and
// ACLs stay with a replaced target.
[[nodiscard]] SaveResult saveFile(const std::string& target, const FileSource* original,
                                  const std::vector<ByteRun>& runs, const SaveRequest& request);

// Writes original's bytes (may be null) and runs into target. On success
// returns the saved file opened as a source (the very file that now sits at
// target); on failure nothing, with the system's reason in error. Given a
// progress, the save counts the bytes it copies (holes included) and writes
// on it, and a cancel there up to the rename is a failure like any other:
// the target stays as it was and the temporary file goes. A disk written in
// place counts nothing and takes no cancel.
[[nodiscard]] std::unique_ptr<FileSource> saveFile(const std::string& target, const FileSource* original,
                                                   const std::vector<ByteRun>& runs, std::string& error,
                                                   SaveBase base = SaveBase::Underlay,
                                                   WorkProgress* progress = nullptr);

} // namespace tav
