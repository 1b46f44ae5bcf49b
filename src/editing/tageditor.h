#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>

class FlowLayout;
class QHBoxLayout;
class QScrollArea;
class QToolButton;
class TagEntry;

namespace editing {

// The tool tip of a tag chip: "Search for #" and the name. A name that Qt
// would take for rich text is escaped so that it shows as written.
QString chip_tool_tip(const QString &name);
// The text of a tag chip's button: "#" and the name, with "&" doubled so that
// it shows as written instead of marking a keyboard mnemonic.
QString chip_button_text(const QString &name);
// The tool tip of the marker counting the tags from `first_hidden` on: their
// number, then the first `names_shown` of them and "…" for the rest.
QString more_tags_tool_tip(const QStringList &tags, qsizetype first_hidden, qsizetype names_shown);

} // namespace editing

// The open note's tags in one row: a clickable chip per tag, in order, then
// the TagEntry that adds tags. Holds the tag list and gives it out as tag
// text; a click on a chip asks for a search by that tag. Never touches the store.
// Tags past the row's width are counted by a marker that expands the editor to
// show every chip over several lines.
class TagEditor : public QFrame {
    Q_OBJECT
public:
    // At most this many chips are built in the row, and only those that fit
    // its width are shown; a marker after them counts the rest, which text()
    // and every change still hold in full.
    static constexpr int MAX_CHIPS = 64;
    // Expanded, the chips are built this many at a time, the next ones when
    // the expanded area is scrolled to its end.
    static constexpr int EXPANDED_BATCH = 200;

    explicit TagEditor(QWidget *parent = nullptr);
    ~TagEditor() override;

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

    // Whether every chip is shown over several lines instead of one row.
    bool expanded() const { return _expanded; }
    void set_expanded(bool expanded);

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

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _render();
    // Shows the chips that fit the row's width and counts the others.
    void _fit_chips();
    // Backspace in the empty entry: removes the last tag only when its chip
    // can be seen, else brings that chip into view first.
    void _remove_previous();
    // Whether the last tag's chip is on screen (or would be, for an editor
    // not shown).
    bool _last_chip_seen() const;
    // Scrolls the expanded area to the last chip, when it is built.
    void _reveal_last_chip();
    // Puts `marker` just before the entry in the Tab order.
    void _tab_before_entry(QWidget *marker);
    // Builds the next chips once the expanded area is scrolled to its end.
    void _load_more_if_at_end();

    QStringList _tags;
    // _tags joined by ", ", as text() gives it.
    QString _text;
    // The chips built, in tag order; in the row, those past its width are hidden.
    QList<QFrame *> _chips;
    // Counts the tags without a shown chip and expands the editor; only while
    // there are some.
    QToolButton *_more = nullptr;
    bool _expanded = false;
    // How many chips are built while expanded.
    qsizetype _expanded_limit = EXPANDED_BATCH;
    // While expanded: the chips wrapping over several lines, and the button
    // that folds them back into one row.
    QScrollArea *_expanded_area = nullptr;
    FlowLayout *_flow = nullptr;
    QToolButton *_fewer = nullptr;
    // The entry's own minimum width, given back when the chips fold.
    int _entry_minimum_width = 0;
    // Installed on the editor, so also what layout() returns.
    QHBoxLayout *_layout = nullptr;
};
