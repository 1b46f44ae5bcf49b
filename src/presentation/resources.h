#pragma once

// The embedded images: the application icon (":/icons/16.png", "32.png" and
// "64.png") and the style sheet's arrows (":/arrows/").

namespace resources {

// Registers both collections with Qt's resource system. They are linked from
// a static library, so main and tests call this once before the first use of
// ":/icons/" or of a style sheet; calling it again does no harm.
void register_resources();

} // namespace resources
