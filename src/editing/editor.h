#pragma once

// MarkdownTextEdit: the editor of a note's Markdown body. A QPlainTextEdit
// (it lays out only the lines in view, so a note of many megabytes opens
// and takes keys at once) that underlines misspelt words a moment after
// typing stops and offers corrections in its context menu, pairs brackets
// and quotes, and reports clicks on note links and tags.

#include "editing/documenttext.h"
#include "editing/editor_pairing.h"
#include "editing/editor_patterns.h"

#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

class OfflineSpellChecker;
class QMenu;
class QTimer;
template <typename T> class QFutureWatcher;

class MarkdownTextEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    // Shared by every editor, readable without one (the preview finds links with it).
    static inline const QRegularExpression &TAG_PATTERN = editing::TAG_PATTERN;
    static inline const QRegularExpression &NOTE_LINK_PATTERN = editing::NOTE_LINK_PATTERN;
    static inline const QRegularExpression &WORD_PATTERN = editing::WORD_PATTERN;
    static inline const QRegularExpression &URL_PATTERN = editing::URL_PATTERN;
    static inline const QRegularExpression &INLINE_CODE_PATTERN = editing::INLINE_CODE_PATTERN;
    static inline const QRegularExpression &HASHTAG_PATTERN = editing::HASHTAG_PATTERN;
    static constexpr const auto &PAIRS = editing::PAIRS;

    // The delay between the last change of the text and the spell check.
    static constexpr int SPELLCHECK_DELAY_MS = 450;
    // The spell check examines the lines in view and about this many
    // characters before and after them, and underlines only there: the
    // check costs time per word and the underlines follow every change of
    // the text, so neither may grow with the note.
    static constexpr int SPELLCHECK_MARGIN = 4 * 1024;
    // A text of up to this many characters keeps its lines' glyphs from
    // being laid out until they change (see _keep_glyphs).
    static constexpr int KEEP_GLYPHS_UP_TO = 64 * 1024;

    explicit MarkdownTextEdit(QWidget *parent = nullptr);
    ~MarkdownTextEdit() override;

    // Hides QPlainTextEdit's own: the underlines of the old text go first, while
    // their places are still where Qt has laid the old text out. Left in
    // place they would move to the end of the new text, and replacing them
    // would make Qt lay out the whole new text at once.
    void setPlainText(const QString &text);
    // The text as the note stores it: what the document holds, block breaks
    // as line feeds. Unlike toPlainText, no-break spaces and line separators
    // stay what they are, so a save writes back untouched text unchanged.
    QString note_text() const;
    // The same text as slices kept up to date as the text changes: taken
    // without copying the text, joined where it is written.
    TextSlices note_text_slices() const;
    // UTF-16 units copied out of the document so far by the two above, for
    // tests and benchmarks: what a key or a save made the editor read.
    qsizetype text_units_read() const;

    bool auto_pair_enabled() const { return _auto_pair_enabled; }
    void set_auto_pair_enabled(bool enabled) { _auto_pair_enabled = enabled; }

    // Spell checking is on while a language is set; the checker itself is
    // built by the first check that needs it: off the GUI thread when the
    // delay after a change runs out, at once when run_spellcheck is called.
    void configure_spellcheck(const std::optional<QString> &language,
                              const QString &personal_dictionary);
    bool spellcheck_enabled() const { return _spellcheck_enabled; }
    std::optional<QString> spellcheck_language() const { return _spellcheck_language; }
    std::optional<QString> personal_dictionary() const { return _personal_dictionary; }
    // The checker in use, or null while none has been built.
    OfflineSpellChecker *spellchecker() const { return _spellchecker.get(); }
    // True while a checker is being built off the GUI thread.
    bool spellchecker_loading() const { return _loading_source.has_value(); }
    // The misspelt word occurrences of the last completed check, in document order.
    const QList<editing::Misspelling> &misspellings() const { return _misspellings; }
    // The document range [first, second) that check examined.
    std::pair<int, int> spellchecked_range() const { return _checked_range; }
    // The underlines the editor draws, in document order, with document
    // positions and the format they stand for.
    QList<QTextLayout::FormatRange> underlines() const;
    QTimer *spellcheck_timer() const { return _spellcheck_timer; }

    // The context menu for a point in viewport coordinates: Qt's standard
    // editing menu, plus the spelling section when the point is on a
    // misspelt word. May throw what the checker throws.
    std::unique_ptr<QMenu> build_context_menu(const QPoint &position);

signals:
    void tag_clicked(const QString &tag);
    void note_link_clicked(const QString &title);
    // The personal word list could not be used (too large to read); checking
    // goes on without it only once the list is fixed. Emitted once per list state.
    void personal_word_list_failed(const QString &message);

public slots:
    // (Re)starts the delay when checking is on; follows every change of the text.
    void schedule_spellcheck();
    // Checks the text in view (see SPELLCHECK_MARGIN) now and replaces the
    // underlines. Never throws: a run that fails leaves the previous
    // underlines in place.
    void run_spellcheck();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // What the checker is built from; a build that failed is not retried
    // until one of these changes, so a broken word list cannot stall typing.
    struct CheckerSource {
        QString language;
        QString personal_dictionary;
        QString files;
        bool operator==(const CheckerSource &) const = default;
    };

    // What a checker built off the GUI thread hands back.
    struct LoadedChecker {
        std::shared_ptr<OfflineSpellChecker> checker;
        std::exception_ptr failure;
    };

    void _check_now();
    std::pair<int, int> _view_range() const;
    std::pair<QTextBlock, QTextBlock> _spellcheck_blocks(std::pair<int, int> view) const;
    // The delay after a change ran out: checks, or first builds the checker
    // off the GUI thread and checks when it is there.
    void _spellcheck_due();
    void _start_checker_load();
    void _checker_loaded();
    void _checker_failed(const CheckerSource &source, const std::exception_ptr &failure);
    bool _fenced_before(const QTextBlock &block);
    void _view_scrolled();
    void _keep_glyphs(QTextDocument *document, int position, int added);
    bool _ensure_spellchecker();
    CheckerSource _checker_source() const;
    void _set_underlines();
    void _clear_underlines();
    void _watch_underline_document();
    void _underlines_follow_change(int position, int removed, int added);
    // Where the underlines that meet `area` (viewport coordinates) are
    // drawn: one rectangle per underline and line of text.
    QList<QRect> _underline_rects(const QRect &area) const;

    // Virtual so that a test can make it fail.
    virtual bool _handle_pairing(const QKeyEvent *event);

    std::optional<QString> _tag_at(const QPoint &position) const;
    std::optional<QString> _note_link_at(const QPoint &position) const;

    const editing::Misspelling *_misspelling_at(int position) const;
    bool _range_holds(int start, int end, const QString &word) const;
    void _replace_word(int start, int end, const QString &replacement);
    void _add_personal_word(const QString &word);

    bool _auto_pair_enabled = true;
    mutable qsizetype _whole_text_units = 0;
    std::unique_ptr<OfflineSpellChecker> _spellchecker;
    std::optional<QString> _spellcheck_language;
    std::optional<QString> _personal_dictionary;
    bool _spellcheck_enabled = false;
    QList<editing::Misspelling> _misspellings;
    QTimer *_spellcheck_timer = nullptr;
    std::optional<CheckerSource> _failed_source;
    // The build under way off the GUI thread and what it builds from.
    QFutureWatcher<LoadedChecker> *_checker_load = nullptr;
    std::optional<CheckerSource> _loading_source;
    std::pair<int, int> _checked_range{0, 0};
    // Block starts whose fence state is known, in document order: a check far
    // down a long note reads the lines above it once, not at every run.
    QList<std::pair<int, bool>> _fence_checkpoints;
    QPointer<QTextDocument> _fence_document;
    QMetaObject::Connection _fence_connection;
    // The [start, end) ranges underlined, ascending; kept in step with
    // changes of the text until the next check replaces them.
    QList<std::pair<int, int>> _underlines;
    QPointer<QTextDocument> _underline_document;
    QMetaObject::Connection _underline_connection;
};
