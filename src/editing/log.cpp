/*
 * Defines the logging category that the editing code logs under.
 */
#include "editing/log.h"

Q_LOGGING_CATEGORY(lc_editing, "scrivelark.editing")
