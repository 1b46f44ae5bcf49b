#pragma once

// The embedded application icon: ":/icons/16.png", "32.png" and "64.png".

namespace resources {

// Registers the icon collection with Qt's resource system. The collection is
// linked from a static library, so main and tests call this once before the
// first use of ":/icons/"; calling it again does no harm.
void register_resources();

} // namespace resources
