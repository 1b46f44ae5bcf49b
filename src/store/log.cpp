/*
 * Defines the logging category that the store header declares.
 */
#include "store/log.h"

Q_LOGGING_CATEGORY(lc_store, "scrivelark.store")
