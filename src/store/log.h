#pragma once

// The logging category of the store subsystem ("scrivelark.store"): failures
// that are rightly dropped are recorded here, never swallowed silently. Qt's
// core logging only: the store stays free of the GUI.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lc_store)
