/*
 * Reads the arguments from left to right and hands control to one of the program's modes. Help,
 * version and the difference script are answered as soon as their option is met, while the batch
 * script, the journal flag and the file names are collected first and acted on after the loop. A
 * batch script takes precedence over the editor, which is started through the function pointer
 * passed in. The value returned is the process's exit status, with misuse of the options told
 * apart from a run that failed.
 */
#include "program/command_line.h"

#include "align/aligned_script.h"
#include "batch/batch.h"
#include "source/version.h"
#include "patches/file_difference.h"
#include "patches/journal_files.h"
#include "source/terminal_text.h"

#include <cerrno>
#include <cstring>

#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

namespace {

// For a command line that cannot be accepted. Failures met while carrying out a valid one, such as
// an unreadable file, return 1 instead.
constexpr int USAGE_ERROR = 2;
constexpr std::size_t MAX_FILES = 2;

void printUsage(std::ostream& out) {
    out << "Usage: tav [--] [FILE [FILE2]]\n"
           "       tav [--journal] --batch SCRIPT [FILE [FILE2]]\n"
           "       tav --diff [--aligned] A B\n"
           "\n"
           "Tav is a two-pane hex editor and process-memory patcher. FILE opens in the\n"
           "upper pane, FILE2 in the lower one.\n"
           "\n"
           "Options:\n"
           "  --batch SCRIPT  run the commands of SCRIPT (\"-\" for the standard input)\n"
           "                  without a display, one command a line\n"
           "  --journal       with --batch: keep a crash journal of the patches, as the\n"
           "                  editor does (deleted when the script ends)\n"
           "  --diff A B      print the bytes in which file B differs from file A as a\n"
           "                  batch script that turns a copy of A into B\n"
           "  --aligned       with --diff: pair the bytes of A and B where they moved, so\n"
           "                  the script inserts and deletes rather than rewriting all\n"
           "                  that follows an inserted or deleted stretch\n"
           "  --help          show this text\n"
           "  --version       show the version\n"
           "  --              end of the options: what follows is a FILE\n"
           "\n"
           "Batch commands, one a line (blank lines and lines starting with # are skipped):\n";
    // The list comes from the batch mode's own table, so it names every
    // command there is; a form is never split across two lines.
    constexpr std::size_t WIDTH = 79;
    // One blank here and one before each item indent every line by two. The comma belongs to the
    // item, so it counts towards the width and never starts a line.
    std::string line = " ";
    const std::vector<std::string> forms = batchCommandForms();
    for (std::size_t i = 0; i < forms.size(); ++i) {
        const std::string item = forms[i] + (i + 1 < forms.size() ? "," : "");
        // The 1 is the blank that goes before the item: a line of 60 characters takes an item of
        // 18 (60 + 1 + 18 = 79), but one of 19 starts a new line.
        if (line.size() + 1 + item.size() > WIDTH) {
            out << line << '\n';
            line.assign(1, ' ');
        }
        line += ' ';
        line += item;
    }
    out << line << '\n';
}

// The message may quote an argument as it was typed, so it is escaped before it reaches the
// terminal. Returning the status lets callers report and leave in one statement.
int usageError(const std::string& message) {
    std::cerr << "tav: " << escapedForTerminal(message) << "\nTry 'tav --help' for more information.\n";
    return USAGE_ERROR;
}

// 0 when the script printed turns A into B; 1 when a file cannot be read or
// the script cannot be written.
int printDifference(const std::string& pathA, const std::string& pathB, bool aligned) {
    std::string error;
    // Cleared so that a value left from earlier calls is not taken for the reason of a failed
    // write.
    errno = 0;
    const DifferenceOutcome outcome = aligned ? writeAlignedScript(pathA, pathB, std::cout, error)
                                              : writeDifferenceScript(pathA, pathB, std::cout, error);
    // Output still in the stream's buffer could fail after the check below; flushing brings such a
    // failure forward. errno is saved at once, before the printing of a message can change it.
    std::cout.flush();
    const int writeError = errno;
    if (outcome == DifferenceOutcome::Unreadable) {
        std::cerr << "tav: cannot read " << escapedForTerminal(error) << '\n';
        return 1;
    }
    if (!std::cout) {
        // A full disk or a closed pipe: the script is not all there.
        std::cerr << "tav: cannot write the script to the standard output: "
                  << (writeError != 0 ? std::strerror(writeError) : "the stream failed") << '\n';
        return 1;
    }
    return 0;
}

} // namespace

// Files and options may come in any order before "--", so "tav FILE --batch SCRIPT" and "tav
// --batch SCRIPT FILE" collect the same values.
int runCommandLine(int argc, char** argv, GuiEntry gui) {
    std::vector<std::string> files;
    std::optional<std::string> script;
    bool journal = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Only two dashes make an option: "-" or "-x" is taken as a file name, and after "--"
        // everything is.
        if (!optionsEnded && argument.starts_with("--")) {
            if (argument == "--") {
                optionsEnded = true;
            } else if (argument == "--help") {
                printUsage(std::cout);
                return 0;
            } else if (argument == "--version") {
                std::cout << PROGRAM_NAME << ' ' << PROGRAM_VERSION << '\n';
                return 0;
            } else if (argument == "--batch") {
                if (script) {
                    return usageError("--batch given twice");
                }
                if (i + 1 >= argc) {
                    return usageError("--batch needs a SCRIPT (a file, or - for the standard input)");
                }
                // The next argument is consumed whatever it looks like, so "--batch --help" names
                // a script called "--help". The increment keeps the loop from reading it again.
                script = argv[++i];
            } else if (argument == "--journal") {
                journal = true;
            } else if (argument == "--diff") {
                // "--aligned" is recognised only directly after "--diff"; anywhere else it is an
                // unknown option.
                const bool aligned = i + 1 < argc && std::string_view(argv[i + 1]) == "--aligned";
                const int first = i + 1 + (aligned ? 1 : 0);
                // A and B must be the last two arguments. For "tav --diff --aligned A B" argc is
                // 5, i is 1 and first is 3, so 3 + 2 matches; one more argument makes the sum
                // smaller than argc, a missing one larger.
                if (first + 2 != argc) {
                    return usageError(first + 2 < argc
                                          ? "--diff takes two files, A and B, and nothing after them"
                                          : "--diff needs two files, A and B");
                }
                return printDifference(argv[first], argv[first + 1], aligned);
            } else {
                return usageError("unknown option '" + std::string(argument) + "'");
            }
            continue;
        }
        if (files.size() == MAX_FILES) {
            return usageError("at most two files can be opened (one per pane)");
        }
        files.emplace_back(argument);
    }
    // The editor always keeps a journal: the option would change nothing
    // there, which a user who typed it should hear.
    if (journal && !script) {
        return usageError("--journal works with --batch only (the editor always keeps a crash journal)");
    }
    if (script) {
        // Without --journal the folder passed is an empty string.
        return runBatchFile(*script, files, journal ? defaultJournalFolder() : std::string());
    }
    // Reached only when the editor would open, so options and batch scripts work without a user
    // interface. The command line itself was valid, hence 1 rather than the usage status.
    if (gui == nullptr) {
        std::cerr << "tav: this build has no user interface; use tav --batch SCRIPT [FILE [FILE2]]\n"
                     "(see tav --help)\n";
        return 1;
    }
    return gui(argc, argv, files);
}

} // namespace tav
