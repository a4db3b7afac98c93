#pragma once
// The batch mode: tav --batch SCRIPT [FILE [FILE2]] runs one command a line
// without a display, through the same dispatch the editor's menus use.
// FILE opens into the upper pane, FILE2 into the lower one; the settings file
// is neither read nor written and "noname" is not opened.
//
// Blank lines and lines starting with '#' are skipped. Commands (INPUT is the
// rest of the line in the input box's language; ADDRESS, LENGTH are one
// token each, read as Go to reads its input: 4096, 0x1000):
//   upper | lower              make that pane the active one
//   open PATH [AT ADDRESS]     open a file in the active pane; with ADDRESS
//                              its byte 0 is shown and compared there
//   process PID [ADDRESS]      open a process's whole address space; with
//                              ADDRESS the top and the selection go there
//   refresh                    read the active process's mappings afresh
//   new                        empty the active pane
//   save [PATH]                a file buffer to PATH (default its own path);
//                              a process buffer into the process; refused
//                              when the file changed on disk since it was
//                              opened
//   save --force [PATH]        save also when the file changed on disk
//   save --in-place [PATH]     a target with hard links or an owner a new
//                              file cannot keep: written in place
//   save --replace [PATH]      such a target replaced by a new file
//   undo | undo all | redo | copy | paste | select all
//   select ADDRESS [LENGTH]    LENGTH defaults to 1
//   goto | find | fill | write | xor | and  INPUT
//   find all INPUT             every match, one line each: the address as
//                              the status row writes it (for a process a
//                              tab and the mapping), then "N matches"
//   next | previous | start    Find next; Find previous; back to the start
//   bookmark | bookmark N | bookmark reset   (N: 0 oldest .. 7 newest)
//   status                     position, size and value, tab-separated; for
//                              a process also the mapping ("libc.so.6 r-xp"),
//                              for an ELF file the section (".text")
//   print [LENGTH]             rows of 16 bytes from the selection start:
//                              offset, hex, characters (default: the selection)
//   inspect [TYPE VALUE]       the inspector's rows for the selection start,
//                              one a line: type, tab, value; with TYPE
//                              VALUE, that row's edit (one patch)
//   explore [PATH]             the process explorer's rows at PATH
//                              ("bash/Modules/"), three columns tab-separated
//   export PATH [ips|ips32|script]  the active buffer's patches as a file;
//                              without the format word, PATH's ending picks
//                              it (.ips, .ips32, else a script)
//   import PATH                an IPS, IPS32 or script file as patches, one
//                              undo step
//   structure PATH.ksy         the active buffer read as the format
//                              definition says, every field one a line:
//                              ADDRESS, SIZE (hex), PATH, VALUE tab-separated
//   hash ALGO                  the selection's digest in lowercase hex (md5,
//                              sha1, sha256, sha512, blake2b, crc32, xxh64)
//   entropy [BLOCK]            ADDRESS<TAB>ENTROPY (bits per byte, three
//                              decimals) per block of the selection (64 KiB)
//   copy as FORMAT             the selection as source text (c, python,
//                              base64, hex, go, rust)
//   disassemble N [ARCH]       N instructions from the selection start,
//                              ADDRESS<TAB>BYTES<TAB>TEXT; ARCH (x86-64,
//                              aarch64, ...) defaults to the ELF header's
//
// Exit status: 0 when every line ran; 1 at the first error (a failed open,
// save or commit, an edit without the memory it needs, a file changed on
// disk, an explorer path naming no row) or malformed argument (an INPUT
// that gives no byte among them), with the reason on the error stream; 2 for an unknown command, naming its
// line. Information ("End of file/block has been reached.") goes to the output and the script goes on.
//
// Long work (a search, a save, a fill of a large selection) shows its
// progress as one rewritten line on the progress target: the program's
// error stream when that is a terminal, nowhere otherwise.

#include "batch/progress_line.h"

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace tav {

// With a journalFolder the panes keep crash journals there while the script
// runs (tav --batch --journal); the run's own end deletes them, so only a
// run that is killed leaves one. The batch mode never offers to restore one.
int runBatch(std::istream& script, const std::vector<std::string>& files, std::ostream& out,
             std::ostream& err, const ProgressLineTarget& progress = {},
             const std::string& journalFolder = {});

// Every batch command with the form of its argument ("save [PATH]",
// "select all | ADDRESS [LENGTH]"), in the order the table tries them.
[[nodiscard]] std::vector<std::string> batchCommandForms();

// Opens SCRIPT ("-" for the standard input) and runs it.
int runBatchFile(const std::string& scriptPath, const std::vector<std::string>& files,
                 const std::string& journalFolder = {});

} // namespace tav
