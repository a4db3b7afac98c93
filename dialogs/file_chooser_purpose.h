#pragma once
// What the file chooser is run for: to pick a file to open or a path to save
// to, and by which command. The choosers look alike; the purpose gives the
// title and says whether the chosen path is to be written or must exist.

namespace tav {

enum class FileChooserPurpose { Open, Save, ExportPatches, ImportPatches, OpenFormat, ExportMatches };

// True where the path is one to write (the name field takes the keys, and a
// new name is fine); false where it must name a file that exists.
[[nodiscard]] constexpr bool choosesTarget(FileChooserPurpose purpose) {
    return purpose == FileChooserPurpose::Save || purpose == FileChooserPurpose::ExportPatches ||
           purpose == FileChooserPurpose::ExportMatches;
}

// The chooser's title: the command it was opened by.
[[nodiscard]] constexpr const char* chooserTitle(FileChooserPurpose purpose) {
    switch (purpose) {
    case FileChooserPurpose::Open:
        return "Open File";
    case FileChooserPurpose::Save:
        return "Save As";
    case FileChooserPurpose::ExportPatches:
        return "Export Patches";
    case FileChooserPurpose::ImportPatches:
        return "Import Patches";
    case FileChooserPurpose::OpenFormat:
        return "Open Format";
    case FileChooserPurpose::ExportMatches:
        return "Export Matches";
    }
    return "Open File";
}

} // namespace tav
