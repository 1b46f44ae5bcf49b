#pragma once

// The logging category of the presentation subsystem ("scrivelark.presentation"):
// failures that are rightly dropped are recorded here, never swallowed silently.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lc_presentation)
