#pragma once

// One entry of the note list. It keeps what its label, tooltip and place in
// the list order need, and makes the label and tooltip when first asked for:
// a long list is filled without labelling the entries no one looks at.

#include "app/notelist.h"

#include <QListWidgetItem>

#include <memory>

class NoteListItem : public QListWidgetItem {
public:
    static constexpr int ItemType = QListWidgetItem::UserType + 13;

    // `sort_key` is the text of the list's sort column; `dates` is shared by
    // the entries of one fill of the list.
    NoteListItem(qint64 note_id, int pinned, QString sort_key, QString title, QString updated_at,
                 QString preview, QString tooltip, std::shared_ptr<ListDateFormatter> dates);

    QVariant data(int role) const override;

    qint64 note_id() const { return _note_id; }
    // True when this entry comes before `other` in the store's list order:
    // pinned first, then the sort column descending, then the id descending.
    bool comes_before(const NoteListItem &other) const;

private:
    qint64 _note_id;
    int _pinned;
    QString _sort_key;
    QString _title;
    QString _updated_at;
    QString _preview;
    QString _tooltip;
    std::shared_ptr<ListDateFormatter> _dates;
    mutable QString _label;
    mutable bool _labelled = false;
};
