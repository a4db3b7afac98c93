#pragma once
// The pane colours of the dark scheme. The light scheme is the settings
// file's own table; the dark one is fixed here, each slot's text legible on
// its background, the patched, differing and bookmarked bytes told apart by
// hue as the light table tells them.

#include "settings/settings.h"

namespace tav {

[[nodiscard]] const ColorTable& darkColorTable();

} // namespace tav
