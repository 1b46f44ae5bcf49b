#pragma once

// The logging category of the app subsystem ("scrivelark.app"): failures
// that are rightly dropped are recorded here, never swallowed silently.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lc_app)
