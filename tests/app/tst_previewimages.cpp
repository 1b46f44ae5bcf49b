// Images in the preview within a budget: each file read and decoded once per
// rendering however often it is named, a bound per image and in total, and
// the alternative text past them.

#include "app/previewdocument.h"
#include "app/previewimages.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

namespace {

PreviewStyle test_style()
{
    return preview_style(QStringLiteral("Dark"), QFont(QStringLiteral("DejaVu Sans Mono"), 11));
}

// The image names of a document's image objects, in document order.
QStringList image_names(const QTextDocument &document)
{
    QStringList names;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                for (int i = 0; i < it.fragment().length(); ++i)
                    names << format.toImageFormat().name();
        }
    }
    return names;
}

QString save_image(const QTemporaryDir &folder, const QString &name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = folder.filePath(name);
    return image.save(path) ? path : QString();
}

} // namespace

class TestPreviewImages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void big_image_named_many_times_is_decoded_once();
    void names_of_one_file_share_it();
    void images_past_the_budget_show_alt_text();

private:
    QTemporaryDir _folder;
};

void TestPreviewImages::initTestCase()
{
    QVERIFY(_folder.isValid());
}

// One small file of a huge picture, named 40 times: decoded every time it
// takes gigabytes; decoded once it is one image in one resource.
void TestPreviewImages::big_image_named_many_times_is_decoded_once()
{
    const QString path = save_image(_folder, QStringLiteral("big.png"), QSize(5600, 5600));
    QVERIFY(!path.isEmpty());
    QVERIFY(QFileInfo(path).size() < 1024 * 1024);
    QString markdown;
    for (int i = 0; i < 40; ++i)
        markdown += QStringLiteral("![picture %1](%2)\n\n").arg(i).arg(path);

    const auto document = render_preview_document(markdown, test_style());
    const QStringList names = image_names(*document);
    QCOMPARE(names.size(), 40);
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 1);
    const QImage shown =
        document->resource(QTextDocument::ImageResource, QUrl(names.first())).value<QImage>();
    QCOMPARE(shown.size(), QSize(5600, 5600));
}

void TestPreviewImages::names_of_one_file_share_it()
{
    const QString path = save_image(_folder, QStringLiteral("small.png"), QSize(4, 3));
    QVERIFY(!path.isEmpty());
    PreviewImageLoader loader;
    QString first, second, third;
    QCOMPARE(loader.load(path, &first).size(), QSize(4, 3));
    QCOMPARE(loader.load(QUrl::fromLocalFile(path).toString(), &second).size(), QSize(4, 3));
    QCOMPARE(loader.load(_folder.path() + "/./small.png", &third).size(), QSize(4, 3));
    QCOMPARE(loader.decoded(), 1);
    QVERIFY(!first.isEmpty());
    QCOMPARE(second, first);
    QCOMPARE(third, first);
    QCOMPARE(loader.load(_folder.filePath("missing.png"), &first), QImage());
    QVERIFY(first.isEmpty());
}

void TestPreviewImages::images_past_the_budget_show_alt_text()
{
    const QString a = save_image(_folder, QStringLiteral("a.png"), QSize(10, 10));
    const QString b = save_image(_folder, QStringLiteral("b.png"), QSize(10, 10));
    const QString c = save_image(_folder, QStringLiteral("c.png"), QSize(10, 10));
    const QString wide = save_image(_folder, QStringLiteral("wide.png"), QSize(30, 10));
    QVERIFY(!a.isEmpty() && !b.isEmpty() && !c.isEmpty() && !wide.isEmpty());

    // Room for two of the small ones; the wide one is over the bound for one image.
    PreviewImageBudget budget;
    budget.total_pixels = 250;
    budget.image_pixels = 200;
    const QString markdown = QStringLiteral("![wide](%1) ![a](%2) ![b](%3) ![a again](%2) "
                                            "![c](%4)")
                                 .arg(wide, a, b, c);
    const auto document = render_preview_document(markdown, test_style(), budget);
    QCOMPARE(image_names(*document).size(), 3);
    const QString text = document->toPlainText();
    QVERIFY2(text.startsWith(QStringLiteral("wide ")), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral(" c")), qPrintable(text));
}

QTEST_MAIN(TestPreviewImages)
#include "tst_previewimages.moc"
