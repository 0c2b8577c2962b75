#include "platform/ui/filefilter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTranslator>
#include <string>
#include <vector>

#include "platform/ui/translations.h"

namespace {

struct FilterCase {
    const char* filter;
    std::vector<const char*> expected;
};

TEST(FileFilter, TextAndPatternPairsBecomeQtNameFilters) {
    const FilterCase cases[] = {
        {"見積ｿﾞﾙﾃ 6 (*.mi6)|*.mi6|", {"見積ｿﾞﾙﾃ 6 (*.mi6)"}},
        {"見積ｿﾞﾙﾃ ﾌｧｲﾙ (*.mi6;*.mi5;*.zlt)|*.mi6;*.mi5;*.zlt|見積ｿﾞﾙﾃDOSﾌｧｲﾙ(*.mv4)|*.mv4",
         {"見積ｿﾞﾙﾃ ﾌｧｲﾙ (*.mi6 *.mi5 *.zlt)", "見積ｿﾞﾙﾃDOSﾌｧｲﾙ (*.mv4)"}},
        // A text without its patterns, or showing others, gets the list appended.
        {"CSV|*.csv", {"CSV (*.csv)"}},
        {"ﾃｷｽﾄ (*.txt)|*.txt;*.csv", {"ﾃｷｽﾄ (*.txt) (*.txt *.csv)"}},
        {"|*.dat", {"(*.dat)"}},
        // Pairs without patterns and a lone text are no filters.
        {"ﾃｷｽﾄ||CSV|*.csv|ﾛｸﾞ", {"CSV (*.csv)"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        QStringList expected;
        for (const char* e : c.expected) {
            expected << QString::fromUtf8(e);
        }
        EXPECT_EQ(ui::fileDialogFilters(c.filter), expected) << c.filter;
    }
}

// What Qt's own file dialog makes of the filters: the patterns that decide which files it lists.
TEST(FileFilter, QtFileDialogListsThePatterns) {
    ASSERT_NE(qApp, nullptr);  // the program's application object (application_test.cpp)
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QStringList filters =
        ui::fileDialogFilters("見積ｿﾞﾙﾃ ﾌｧｲﾙ (*.mi6;*.mi5)|*.mi6;*.mi5|見積ｿﾞﾙﾃ 6 (*.mi6)|*.mi6|");
    dialog.setNameFilters(filters);
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    dialog.selectNameFilter(filters[0]);
    EXPECT_EQ(model->nameFilters(), (QStringList{"*.mi6", "*.mi5"}));
    dialog.selectNameFilter(filters[1]);
    EXPECT_EQ(model->nameFilters(), (QStringList{"*.mi6"}));
}

TEST(Translations, QtsOwnTextsAreJapanese) {
    ASSERT_NE(qApp, nullptr);  // the program's application object (application_test.cpp)
    ASSERT_TRUE(ui::installQtTranslations(*qApp)) << "qt6-translations-l10n is not installed";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "キャンセル");
    // The other tests of this program expect Qt's untranslated texts.
    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "Cancel");
}

}  // namespace
