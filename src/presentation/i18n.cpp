/*
 * Serves the STRINGS table in two ways and fills placeholders in the result. Before an application
 * object exists, tr reads the English column directly through find_row. After that, tr goes
 * through QCoreApplication::translate, which asks the installed translators, including the
 * DictionaryTranslator built from one column. tr_plural extends a key with an ICU plural category,
 * using the language that install_configured_language stored on the application. Until that call,
 * the language is taken as "en" and keys come back untranslated.
 */
#include "presentation/i18n.h"

#include <QCoreApplication>
#include <QLibraryInfo>

#include <unicode/upluralrules.h>

#include <memory>

namespace i18n {

namespace {

// Passed to every translate call; DictionaryTranslator ignores it.
const char *const TRANSLATION_CONTEXT = "Scrivelark";

const UiString *find_row(const QString &key)
{
    // Built once, on the first lookup; a key repeated in the table keeps its last row, because
    // insert replaces.
    static const QHash<QString, const UiString *> index = [] {
        QHash<QString, const UiString *> rows;
        for (const UiString &row : STRINGS)
            rows.insert(QString::fromUtf8(row.key), &row);
        return rows;
    }();
    return index.value(key, nullptr);
}

// A non-null empty text, so that Qt takes an empty translation as an answer
// rather than falling back to the key.
QString from_utf8(const char *text)
{
    QString result = QString::fromUtf8(text);
    if (result.isNull())
        result = QStringLiteral("");
    return result;
}

} // namespace

QString fill_placeholders(const QString &text, const QList<NamedValue> &values)
{
    if (values.isEmpty())
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype pos = 0;
    while (pos < text.size()) {
        // Example: "Hi {name}, {x" with name=Ann gives "Hi Ann, {x". The unclosed "{x" is copied
        // as text.
        const qsizetype open = text.indexOf(u'{', pos);
        if (open < 0)
            break;
        qsizetype close = open + 1;
        // Stopping at another '{' makes the innermost brace pair the placeholder: "{{a}" keeps the
        // first brace and fills "{a}".
        while (close < text.size() && text[close] != u'}' && text[close] != u'{')
            ++close;
        if (close >= text.size() || text[close] != u'}') {
            // Not a placeholder: keep the brace and look again after it.
            result += QStringView(text).mid(pos, open + 1 - pos);
            pos = open + 1;
            continue;
        }
        const QStringView name = QStringView(text).mid(open + 1, close - open - 1);
        const NamedValue *match = nullptr;
        for (const NamedValue &value : values) {
            if (value.name == name)
                match = &value; // the last value of a name wins
        }
        // The text between placeholders is copied unchanged, and a filled value is never scanned
        // again.
        result += QStringView(text).mid(pos, open - pos);
        if (match)
            result += match->value;
        else
            result += QStringView(text).mid(open, close + 1 - open);
        pos = close + 1;
    }
    result += QStringView(text).mid(pos);
    return result;
}

QString tr(const QString &key, const QList<NamedValue> &values)
{
    QString text;
    if (QCoreApplication::instance() == nullptr) {
        // Without an application there are no translators, so the English column is read directly,
        // or the key when the table lacks it.
        const UiString *row = find_row(key);
        text = row ? from_utf8(row->english) : key;
    } else {
        // translate takes a C string; the QByteArray keeps that string alive for the duration of
        // the call.
        const QByteArray source = key.toUtf8();
        text = QCoreApplication::translate(TRANSLATION_CONTEXT, source.constData(), nullptr, -1);
    }
    return fill_placeholders(text, values);
}

QString plural_category(const QString &language, qint64 count)
{
    // One rule set per language for the life of the process.
    static QHash<QString, std::shared_ptr<UPluralRules>> cache;
    // A failed open is cached as null, so ICU is asked only once per language.
    auto found = cache.find(language);
    if (found == cache.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::shared_ptr<UPluralRules> rules(uplrules_open(language.toUtf8().constData(), &status),
                                            uplrules_close);
        if (U_FAILURE(status))
            rules.reset();
        found = cache.insert(language, rules);
    }
    // Without rules, only 1 counts as "one"; 0, 2 and negative counts all give "other".
    if (!*found)
        return count == 1 ? QStringLiteral("one") : QStringLiteral("other");
    UChar keyword[32];
    UErrorCode status = U_ZERO_ERROR;
    // ICU takes the count as a double, and the keyword is copied into a 32-unit buffer; any error,
    // including one that does not fit, gives "other".
    const int32_t length = uplrules_select(found->get(), double(count), keyword, 32, &status);
    if (U_FAILURE(status))
        return QStringLiteral("other");
    return QString(reinterpret_cast<const QChar *>(keyword), length);
}

QString tr_plural(const QString &key, qint64 count, const QList<NamedValue> &values)
{
    QString language;
    if (const QCoreApplication *app = QCoreApplication::instance())
        language = app->property("interfaceLanguage").toString();
    // Before install_configured_language sets the property, plural rules are English.
    if (language.isEmpty())
        language = QStringLiteral("en");
    // Example: the key "dialog.backup_result" with count 3 in "en" gives
    // "dialog.backup_result.other".
    QString chosen = key + QLatin1Char('.') + plural_category(language, count);
    // The check is against the table rather than the translator, so a category without a row, such
    // as "many", falls back to ".other".
    if (!find_row(chosen))
        chosen = key + QStringLiteral(".other");
    return tr(chosen, values);
}

QString resolved_language(const QString &value, const QLocale &system_locale)
{
    // "system" is tested first, so the LANGUAGES loop can only match "en"; a configured "es"
    // resolves to "en".
    if (value == u"system")
        return system_locale.language() == QLocale::Spanish ? QStringLiteral("es")
                                                            : QStringLiteral("en");
    for (const auto &[choice, label_key] : LANGUAGES) {
        Q_UNUSED(label_key);
        if (value == QLatin1String(choice))
            return value;
    }
    return QStringLiteral("en");
}

void install_configured_language(QCoreApplication &app, const QString &configured,
                                 const QLocale &system_locale)
{
    const QString resolved = resolved_language(configured, system_locale);

    // Created without a parent and parented once installed; the application deletes it when it is
    // destroyed.
    auto *translator = new DictionaryTranslator(resolved);
    QCoreApplication::installTranslator(translator);
    // Parented to the application so that it lives exactly as long.
    translator->setParent(&app);
    translator->setObjectName(QStringLiteral("_scrivelark_translator"));

    // Qt's own texts (standard buttons, context menus of text fields) come
    // from Qt's catalogue. Installed last, it is asked first; it knows none of
    // our keys, so those still reach the dictionary.
    if (resolved != u"en") {
        auto *qt_translator = new QTranslator(&app);
        qt_translator->setObjectName(QStringLiteral("_scrivelark_qt_translator"));
        // Looked up in Qt's own translations directory; when it fails to load, the translator is
        // never installed.
        if (qt_translator->load(QStringLiteral("qtbase_") + resolved,
                                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(qt_translator);
        else
            delete qt_translator; // no catalogue installed: Qt's texts stay English
    }

    // tr_plural reads this property to choose plural rules.
    app.setProperty("interfaceLanguage", resolved);
}

DictionaryTranslator::DictionaryTranslator(const QString &language) : QTranslator(nullptr)
{
    const bool spanish = language == u"es";
    // Every key gets an entry, even an empty Spanish text, which from_utf8 keeps non-null.
    _translations.reserve(qsizetype(STRINGS.size()));
    for (const UiString &row : STRINGS)
        _translations.insert(QString::fromUtf8(row.key),
                             from_utf8(spanish ? row.spanish : row.english));
}

QString DictionaryTranslator::translate(const char *context, const char *source_text,
                                        const char *disambiguation, int n) const
{
    Q_UNUSED(context);
    Q_UNUSED(disambiguation);
    Q_UNUSED(n);
    const QString source = QString::fromUtf8(source_text);
    const auto found = _translations.constFind(source);
    // An unknown text comes back unchanged, which is why tr of a missing key yields the key.
    return found != _translations.constEnd() ? *found : source;
}

} // namespace i18n
