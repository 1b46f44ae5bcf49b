#include "presentation/resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the generated function, so it must be used outside
// any namespace.
static void register_icons()
{
    Q_INIT_RESOURCE(icons);
    Q_INIT_RESOURCE(arrows);
}

namespace resources {

void register_resources()
{
    register_icons();
}

} // namespace resources
