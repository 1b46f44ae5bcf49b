#include "app/settingsapply.h"

#include "editing/spellcheck.h"

QString personal_word_list_path(const std::optional<QString> &language)
{
    return personal_dictionary_path(language && !language->isEmpty() ? *language
                                                                      : QStringLiteral("disabled"));
}

std::optional<QString> spellcheck_language_value(const QVariant &value)
{
    // An empty code would switch checking on with no language to check.
    if (value.isNull() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}
