#pragma once

// Why a save failed, in words the status line can show: a short reason in
// the interface language. The store's and SQLite's own messages are English
// and may be long; the window logs them instead.

#include <QString>

#include <exception>

// The reason for `failure` ("the disk is full"), from the kind of failure
// only. Never throws.
QString save_failure_reason(const std::exception_ptr &failure) noexcept;
