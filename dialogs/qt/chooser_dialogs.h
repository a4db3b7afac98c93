#pragma once
// The two choosers run as modal dialogs over owner. The look comes from the
// settings (showGrid, drawGradient) and the pictures; empty pictures are
// taken from the icon theme.

#include "dialogs/file_chooser_purpose.h"
#include "dialogs/qt/chooser_pictures.h"

#include <string>

class QWidget;

namespace tav {

struct ProcessPick;
struct Settings;
class ToolHelp;

// Opens on path (folder and name) and leaves the chosen folder and name in
// it on OK and on Cancel alike. True for OK.
bool runFileChooserDialog(QWidget* owner, const Settings& settings, const ChooserPictures& pictures,
                          std::string& path, FileChooserPurpose purpose);

// Walks the lists of toolHelp; the taps write pick as they go. True for OK.
bool runProcessExplorerDialog(QWidget* owner, const Settings& settings, const ChooserPictures& pictures,
                              ToolHelp& toolHelp, ProcessPick& pick);

} // namespace tav
