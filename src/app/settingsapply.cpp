/*
 * A missing or empty language code gives the word list named "disabled".
 */
#include "app/settingsapply.h"

#include "editing/spellcheck.h"

QString personal_word_list_path(const std::optional<QString> &language)
{
    return personal_dictionary_path(language && !language->isEmpty() ? *language
                                                                     : QStringLiteral("disabled"));
}
