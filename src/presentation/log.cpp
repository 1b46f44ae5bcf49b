/*
 * Defines the logging category that log.h declares for presentation code.
 */
#include "presentation/log.h"

Q_LOGGING_CATEGORY(lc_presentation, "scrivelark.presentation")
