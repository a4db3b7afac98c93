#pragma once
// What the file chooser is run for: to pick a file to open or a path to save
// to. Both choosers look alike; the caller decides what the path is used for.

namespace tav {

enum class FileChooserPurpose { Open, Save };

} // namespace tav
