/*
 * An entry serves the display, tooltip and id roles from its own fields unless a value was set on
 * the item itself. It builds its label once, through the date formatter shared by the entries of
 * one fill, and caches it in mutable fields, since data is const.
 */
#include "app/notelistitem.h"

#include <utility>

NoteListItem::NoteListItem(qint64 note_id, int pinned, QString sort_key, QString title,
                           QString updated_at, QString preview, QString tooltip,
                           std::shared_ptr<ListDateFormatter> dates)
    : QListWidgetItem(nullptr, ItemType), _note_id(note_id), _pinned(pinned),
      _sort_key(std::move(sort_key)), _title(std::move(title)), _updated_at(std::move(updated_at)),
      _preview(std::move(preview)), _tooltip(std::move(tooltip)), _dates(std::move(dates))
{
}

QVariant NoteListItem::data(int role) const
{
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::UserRole)
        return QListWidgetItem::data(role);
    // A value set on the entry itself wins over the one it makes.
    const QVariant stored = QListWidgetItem::data(role);
    if (stored.isValid())
        return stored;
    if (role == Qt::UserRole)
        return _note_id;
    if (role == Qt::ToolTipRole)
        return plain_tool_tip(_tooltip);
    if (!_labelled) {
        // _labelled is never reset, so the date text stays as first made, even past midnight,
        // until the entry is rebuilt.
        _label = list_label(_pinned != 0, _dates->text(_updated_at), _title, _preview);
        _labelled = true;
    }
    return _label;
}

bool NoteListItem::comes_before(const NoteListItem &other) const
{
    if (_pinned != other._pinned)
        return _pinned > other._pinned;
    if (_sort_key != other._sort_key)
        // SQLite orders text by its UTF-8 bytes.
        return _sort_key.toUtf8() > other._sort_key.toUtf8();
    return _note_id > other._note_id;
}
