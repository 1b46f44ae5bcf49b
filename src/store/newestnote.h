#pragma once

// The most recently created note that is not archived, found by its id
// alone: what stands in for the latest note while the list indexes, which
// order notes by their last change, are still being made.

#include <QtGlobal>

#include <optional>

class NoteRepository;

// No value when every note is archived or there is none. Throws DatabaseError.
std::optional<qint64> newest_active_note_id(NoteRepository &store);
