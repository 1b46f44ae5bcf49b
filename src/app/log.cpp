/*
 * Defines the logging category that the header declares for the app subsystem.
 */
#include "app/log.h"

Q_LOGGING_CATEGORY(lc_app, "scrivelark.app")
