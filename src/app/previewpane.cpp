/*
 * Wraps a QTextBrowser and a PreviewRenderer that is created on first use. The text, theme and
 * store come through callbacks that are read when they are needed, so a replaced store or a
 * changed theme is picked up. The pane renders only while the view is visible: `set_shown` renders
 * the current text before showing, and both `render` and `text_changed` return early while the
 * view is hidden. Clicked links are passed straight on through `link_clicked`. `linked_note`
 * checks whether a clicked URL names a note that exists.
 */
#include "app/previewpane.h"

#include "app/linkrewrite.h"
#include "app/log.h"
#include "common/errors.h"
#include "presentation/failure.h"

#include <QTextBrowser>

PreviewPane::PreviewPane(StoreAccess store, PreviewRenderer::TextSource text, ThemeSource theme,
                         QObject *parent)
    : QObject(parent), _store(std::move(store)), _text(std::move(text)), _theme(std::move(theme))
{
    _view = new QTextBrowser;
    _view->setObjectName(QStringLiteral("preview"));
    _view->setOpenExternalLinks(false);
    // A link the window ignores must not navigate the preview away.
    _view->setOpenLinks(false);
    connect(_view, &QTextBrowser::anchorClicked, this, &PreviewPane::link_clicked);
    _view->hide();
}

bool PreviewPane::is_shown() const
{
    return !_view->isHidden();
}

void PreviewPane::set_shown(bool shown)
{
    // This goes to the renderer directly because `render()` would skip it while the view is still
    // hidden; the view becomes visible on the next line.
    if (shown)
        _preview_renderer()->render(_text());
    _view->setVisible(shown);
}

void PreviewPane::render(const QString &markdown)
{
    // A hidden preview is rendered when it is shown, never before.
    if (_view->isHidden())
        return;
    _preview_renderer()->render(markdown);
}

void PreviewPane::text_changed()
{
    if (_view->isHidden())
        return;
    // Coalesced requests carry no text, so the renderer reads the newest editor text itself when
    // it starts.
    _preview_renderer()->render_coalesced();
}

void PreviewPane::restyle()
{
    // Goes through `render`, so a hidden preview ignores a theme change and picks up the new theme
    // when `set_shown` renders it later.
    render(_text());
}

void PreviewPane::set_appearance(const QFont &font, const QString &sheet)
{
    _view->setFont(font);
    _view->setStyleSheet(sheet);
}

PreviewRenderer *PreviewPane::_preview_renderer()
{
    if (!_renderer) {
        // Parented to the pane, so the renderer and its worker thread are torn down together with
        // the pane.
        _renderer = new PreviewRenderer(
            _view, _text,
            [this](const QString &title) -> std::optional<qint64> {
                // A link that cannot be looked up shows as written.
                try {
                    return _store().find_id_by_title(title);
                } catch (...) {
                    qCWarning(lc_app).noquote()
                        << "Note link lookup failed:" << failure_text(std::current_exception());
                }
                return std::nullopt;
            },
            [this] { return preview_style(_theme(), _view->font()); }, this);
    }
    return _renderer;
}

std::optional<qint64> PreviewPane::linked_note(const QUrl &url) const
{
    const std::optional<qint64> note_id = note_id_from_url(url);
    // A URL that is not a note link returns none without touching the store.
    if (!note_id)
        return std::nullopt;
    try {
        // The head is fetched only to prove that the note exists; its value is discarded.
        _store().get_head(*note_id);
    } catch (const NotFoundError &) {
        return std::nullopt;
    }
    return note_id;
}
