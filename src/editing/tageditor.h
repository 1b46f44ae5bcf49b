#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>

class QHBoxLayout;
class QLabel;
class TagEntry;

namespace editing {

// The tool tip of a tag chip: "Search for #" and the name. A name that Qt
// would take for rich text is escaped so that it shows as written.
QString chip_tool_tip(const QString &name);
// The text of a tag chip's button: "#" and the name, with "&" doubled so that
// it shows as written instead of marking a keyboard mnemonic.
QString chip_button_text(const QString &name);

} // namespace editing

// The open note's tags in one row: a clickable chip per tag, in order, then
// the TagEntry that adds tags. Holds the tag list and gives it out as tag
// text; a click on a chip asks for a search by that tag. Never touches the store.
class TagEditor : public QFrame {
    Q_OBJECT
public:
    // At most this many chips are built, and only those that fit the row's
    // width are shown; a marker after them counts the rest, which text() and
    // every change still hold in full.
    static constexpr int MAX_CHIPS = 64;

    explicit TagEditor(QWidget *parent = nullptr);

    // The tag names joined by ", ".
    QString text() const;
    // Takes the tags of `value` (any text, see parse_tags); silent when the
    // list stays the same.
    void setText(const QString &value);
    // The completion words of the entry; changes no tag.
    void set_tags(const QStringList &tags);
    // Appends the first tag of `tag` unless present; the entry gets the focus.
    void add_tag(const QString &tag);
    // Removes exactly `tag` when present; the entry gets the focus.
    void remove_tag(const QString &tag);
    // Removes the last tag, if any.
    void remove_last();
    // Read-only, the entry takes no typing and its keys change no tag;
    // chips still search.
    void set_read_only(bool read_only);

    TagEntry *entry = nullptr;

signals:
    // The tag list changed through setText, add_tag or remove_tag; the chips
    // are already rebuilt.
    void textChanged();
    // A chip was clicked; the name comes without "#".
    void tag_clicked(const QString &tag);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _render();
    // Shows the chips that fit the row's width and counts the others.
    void _fit_chips();

    QStringList _tags;
    // The chips built, in tag order; those past the row's width are hidden.
    QList<QFrame *> _chips;
    // Counts the tags without a shown chip; only while there are some.
    QLabel *_more = nullptr;
    // Installed on the editor, so also what layout() returns.
    QHBoxLayout *_layout = nullptr;
};
