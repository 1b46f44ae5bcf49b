#include "store/linkscan.h"

#include "common/text.h"

#include <QByteArrayView>

namespace store_detail {

bool links_to(std::string_view body, const QString &key)
{
    std::size_t from = 0;
    for (;;) {
        const std::size_t open = body.find("[[", from);
        if (open == std::string_view::npos)
            return false;
        const std::size_t start = open + 2;
        const std::size_t end = body.find_first_of("[]\n", start);
        if (end == std::string_view::npos)
            return false;
        if (end == start || body.substr(end, 2) != "]]") {
            // No link starts here; one may start at the next bracket.
            from = open + 1;
            continue;
        }
        // Decoded with the "]" that follows: a sequence cut short by it reads
        // as U+FFFD, as in the whole body, instead of being held back as an
        // unfinished one.
        QString text =
            text::from_utf8(QByteArrayView(body.data() + start, qsizetype(end + 1 - start)));
        text.chop(1);
        if (text::casefold(text::trim(text)) == key)
            return true;
        from = end + 2;
    }
}

} // namespace store_detail
