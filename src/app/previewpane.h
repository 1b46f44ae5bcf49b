#pragma once

// PreviewPane: the rendered Markdown preview shown in place of the body
// editor. Owns the preview widget and its renderer; renders only while
// shown, in the window's theme and the widget's font. The window places the
// widget, switches between it and the editor and follows the links it
// reports.

#include "app/previewrenderer.h"
#include "store/database.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QFont;
class QTextBrowser;
class QUrl;

class PreviewPane : public QObject {
    Q_OBJECT

public:
    // The store in use; it may be replaced while the pane lives.
    using StoreAccess = std::function<NoteRepository &()>;
    // The theme a rendering starting now uses.
    using ThemeSource = std::function<QString()>;

    // `text` is the body editor's text, read when the pane renders it itself.
    PreviewPane(StoreAccess store, PreviewRenderer::TextSource text, ThemeSource theme,
                QObject *parent = nullptr);

    // The preview ("preview"): hidden, and without a parent until the caller
    // places it.
    QTextBrowser *view() const { return _view; }
    // The renderer, or null before the preview was first shown.
    PreviewRenderer *renderer() const { return _renderer; }
    bool is_shown() const;

    // Shows the preview with the current text rendered, or hides it.
    void set_shown(bool shown);
    // Renders `markdown` when the preview is shown; does nothing while hidden.
    void render(const QString &markdown);
    // The text changed by typing: a shown preview renders it, coalesced.
    void text_changed();
    // The theme changed: a shown preview renders the current text again.
    void restyle();
    // The font and style sheet the editor uses.
    void set_appearance(const QFont &font, const QString &sheet);

    // The existing note a preview link opens, or none for a link to no note.
    // Throws what the store throws, other than for a missing note.
    std::optional<qint64> linked_note(const QUrl &url) const;

signals:
    // A link in the preview was clicked; the preview itself stays.
    void link_clicked(const QUrl &url);

private:
    // The renderer, created when first needed.
    PreviewRenderer *_preview_renderer();

    StoreAccess _store;
    PreviewRenderer::TextSource _text;
    ThemeSource _theme;
    QTextBrowser *_view = nullptr;
    PreviewRenderer *_renderer = nullptr;
};
