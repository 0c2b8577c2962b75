#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "layouteditor/layoutfiles.h"
#include "layouteditor/layoutpreview.h"
#include "layouteditor/objectnames.h"
#include "layouteditor/objectsize.h"
#include "layouteditor/tform1.h"
#include "layouteditor/tfrmnew.h"
#include "layoutfile/layoutformats.h"
#include "platform/os/filenames.h"
#include "platform/print/recordingcanvas.h"
#include "platform/ui/abort.h"
#include "platform/ui/messagebox.h"
#include "printables/tzeimageex.h"
#include "printables/tzelabelex.h"
#include "printables/tzelinegridex.h"
#include "printables/tzemeisaigridex.h"
#include "tests/layouteditor/tform1_test.h"
#include "tests/support/answeredboxes.h"
#include "tests/support/layoutbytes.h"
#include "tests/support/picturefiles.h"
#include "tests/support/tempdir.h"

namespace le = layouteditor;
namespace fs = std::filesystem;

namespace {

// Boxes answered in turn (Ok once the answers run out) and recorded.
class AnsweredBoxes {
public:
    AnsweredBoxes() {
        boxAnswers_.emplace([this](const ui::Message& m) {
            texts.push_back(m.text);
            if (answers.empty()) {
                return ui::Answer::Ok;
            }
            const ui::Answer a = answers.front();
            answers.erase(answers.begin());
            return a;
        });
    }
    ~AnsweredBoxes() { boxAnswers_.reset(); }
    AnsweredBoxes(const AnsweredBoxes&) = delete;
    AnsweredBoxes& operator=(const AnsweredBoxes&) = delete;

    std::vector<std::string> texts;
    std::vector<ui::Answer> answers;

private:
    std::optional<testsupport::AnsweredBoxes> boxAnswers_;
};

void showEditor(QWidget& window) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// A form whose save dialog answers `saveAs` (none: cancelled) and records what it was offered.
struct Editor {
    explicit Editor(std::optional<std::string> saveAs = std::nullopt) : answer(std::move(saveAs)) {
        form.ChooseSaveFile = [this](const std::string& proposed) {
            offered.push_back(proposed);
            return answer;
        };
        form.ChooseOpenFile = [this] { return open; };
    }
    void addLabel(const std::string& name) {
        auto& l = form.Layout.Add<printables::TZELabelEx>(name, le::kHeaderBand);
        l.SetBounds(10, 10, 80, 20);
        l.SetCaption("見積");
        form.ShowLayoutObjects();
        form.State.LayoutModified = true;
    }
    std::string caption() const { return form.windowTitle().toStdString(); }

    le::TForm1 form;
    std::optional<std::string> answer;
    std::optional<std::string> open;
    std::vector<std::string> offered;
};

TEST(TForm1Files, SaveGoesToSaveAsUntilTheLayoutIsAnRp5File) {
    EditorEnvironment env;
    AnsweredBoxes boxes;
    const fs::path dir = env.Home();
    Editor editor((dir / "first").string());
    editor.addLabel("LPrt11");

    // Right after the start: Save As, a name without extension saved as ".rp1" after its question,
    // and opened again.
    editor.form.Save1Click();
    ASSERT_EQ(editor.offered, std::vector<std::string>{""});
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], le::FormatOf("x.rp1").Warning);
    EXPECT_TRUE(fs::is_regular_file(dir / "first.rp1"));
    EXPECT_EQ(editor.caption(), "ﾚﾎﾟｰﾄｴﾃﾞｨﾀ : first.rp1");
    EXPECT_FALSE(editor.form.State.LayoutModified);
    EXPECT_TRUE(editor.form.Layout.Exists("LPrt11"));
    EXPECT_EQ(env.Key().readString(le::kEditorSection, "DataDir"),
              std::optional<std::string>(dir.string() + "/"));

    // ".rp1" again from an ".rp1" layout asks nothing; ".rp5" is then saved in place.
    editor.answer = (dir / "first.rp1").string();
    editor.form.Save1Click();
    EXPECT_EQ(boxes.texts.size(), 1u);
    editor.answer = (dir / "second.rp5").string();
    editor.form.SaveAs1Click();
    EXPECT_EQ(editor.caption(), "ﾚﾎﾟｰﾄｴﾃﾞｨﾀ : second.rp5");
    const auto offeredBefore = editor.offered.size();
    editor.form.State.LayoutModified = true;
    editor.form.Save1Click();
    EXPECT_EQ(editor.offered.size(), offeredBefore);
    EXPECT_FALSE(editor.form.State.LayoutModified);

    // An ".rp4" layout is not saved in place.
    editor.answer = (dir / "third.rp4").string();
    editor.form.SaveAs1Click();
    editor.answer.reset();
    editor.form.Save1Click();
    EXPECT_EQ(editor.offered.back(), "third.rp4");
}

// A layout keeps only its pictures' names and looks for them beside itself: a picture chosen in
// another folder is offered a copy there, and a save names the pictures it will not find.
TEST(TForm1Files, PicturesFromElsewhereAreOfferedACopyAndNamedAtSave) {
    EditorEnvironment env;
    AnsweredBoxes boxes;
    const fs::path layouts = env.Home() / "layouts";
    const fs::path elsewhere = env.Home() / "elsewhere";
    fs::create_directories(layouts);
    fs::create_directories(elsewhere);
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (const char* name : {"a.bmp", "b.bmp"}) {
        ASSERT_TRUE(image.save(QString::fromStdString((elsewhere / name).string()), "BMP"));
    }
    Editor editor((layouts / "pics.rp5").string());
    le::TForm1& form = editor.form;
    form.MnSnap->setChecked(false);
    form.Save1Click();
    ASSERT_EQ(form.LayoutPath, (layouts / "pics.rp5").string());
    showEditor(form);
    std::string chosen;
    form.ChoosePictureFile = [&] { return std::optional<std::string>(chosen); };
    const auto create = [&](QPoint at) {
        form.SpObj4->click();
        QTest::mouseMove(form.QRBand1, at);
        QTest::mouseClick(form.QRBand1, Qt::LeftButton, {}, at);
        return form.State.Selection.empty() ? std::string() : form.State.Selection.front();
    };

    // Yes: copied beside the layout, and the copy is the picture's file.
    boxes.texts.clear();
    chosen = (elsewhere / "a.bmp").string();
    boxes.answers = {ui::Answer::Yes};
    const std::string a = create({30, 20});
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(boxes.texts[0].starts_with("絵 a.bmp はﾚｲｱｳﾄと別のﾌｫﾙﾀﾞにあります。")) << boxes.texts[0];
    EXPECT_TRUE(boxes.texts[0].ends_with(layouts.string() + "/ にｺﾋﾟｰしますか？")) << boxes.texts[0];
    EXPECT_TRUE(fs::is_regular_file(layouts / "a.bmp"));
    EXPECT_EQ(form.Layout.Find<printables::TZEImageEx>(a)->FileName(), (layouts / "a.bmp").string());
    // No: left where it is; one already beside the layout asks nothing.
    chosen = (elsewhere / "b.bmp").string();
    boxes.answers = {ui::Answer::No};
    const std::string b = create({200, 20});
    EXPECT_EQ(boxes.texts.size(), 2u);
    EXPECT_FALSE(fs::exists(layouts / "b.bmp"));
    EXPECT_EQ(form.Layout.Find<printables::TZEImageEx>(b)->FileName(), chosen);
    chosen = (layouts / "a.bmp").string();
    create({400, 20});
    EXPECT_EQ(boxes.texts.size(), 2u);

    boxes.texts.clear();
    form.Save1Click();
    EXPECT_EQ(boxes.texts,
              std::vector<std::string>{"次の絵は pics.rp5 と同じﾌｫﾙﾀﾞにありません。ﾚｲｱｳﾄを開くときや"
                                       "印刷するときには表示されません。\r\n  b.bmp"});
    // Opened again, the two pictures of a.bmp show; b.bmp's place is empty.
    ASSERT_TRUE(form.OpenLayoutFile(form.LayoutPath));
    std::vector<bool> shown;
    for (const auto& item : form.Layout.Components()) {
        if (const auto* p = dynamic_cast<const printables::TZEImageEx*>(item->Object.get())) {
            shown.push_back(!p->Picture().isNull());
        }
    }
    EXPECT_EQ(std::count(shown.begin(), shown.end(), true), 2);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), false), 1);
}

// A picture is read before it is offered for copying: an empty bitmap, a JPEG cut short and a
// bitmap shorter than its pixels are refused with a message saying so; nothing is copied or placed.
TEST(TForm1Files, EmptyOrDamagedPicturesAreRefusedBeforeACopyIsOffered) {
    EditorEnvironment env;
    AnsweredBoxes boxes;
    const fs::path layouts = env.Home() / "layouts";
    const fs::path elsewhere = env.Home() / "elsewhere";
    fs::create_directories(layouts);
    fs::create_directories(elsewhere);
    writeBytes(elsewhere / "empty.bmp", "");
    ASSERT_TRUE(testsupport::WriteJpeg((elsewhere / "whole.jpg").string(), QSize(64, 48)));
    const std::string jpeg = ::readBytes(elsewhere / "whole.jpg");
    writeBytes(elsewhere / "cut.jpg", jpeg.substr(0, jpeg.size() / 2));
    writeBytes(elsewhere / "short.bmp", testsupport::BmpHeaderOnly(100, 100) + std::string(300, '\x7f'));
    Editor editor((layouts / "pics.rp5").string());
    le::TForm1& form = editor.form;
    form.MnSnap->setChecked(false);
    form.Save1Click();
    showEditor(form);
    std::string chosen;
    form.ChoosePictureFile = [&] { return std::optional<std::string>(chosen); };
    const auto create = [&](QPoint at) {
        form.SpObj4->click();
        QTest::mouseMove(form.QRBand1, at);
        QTest::mouseClick(form.QRBand1, Qt::LeftButton, {}, at);
        return form.State.Selection.empty() ? std::string() : form.State.Selection.front();
    };
    const std::string damaged = " は読み込めません。\r\nﾌｧｲﾙが壊れているか、途中で切れています。";
    for (const auto& [file, message] :
         {std::pair{std::string("empty.bmp"),
                    std::string("絵 empty.bmp は読み込めません。\r\nﾌｧｲﾙが空です（0 ﾊﾞｲﾄ）。")},
          {std::string("cut.jpg"), "絵 cut.jpg" + damaged},
          {std::string("short.bmp"), "絵 short.bmp" + damaged}}) {
        chosen = (elsewhere / file).string();
        boxes.texts.clear();
        EXPECT_EQ(create({30, 20}), "") << file;
        EXPECT_EQ(boxes.texts, std::vector<std::string>{message}) << file;
        boxes.texts.clear();
        EXPECT_EQ(form.ExecutePictureOpen(), std::nullopt) << file;
        EXPECT_EQ(boxes.texts, std::vector<std::string>{message}) << file;
        EXPECT_FALSE(fs::exists(layouts / file)) << file;
        EXPECT_TRUE(form.Layout.Components().empty()) << file;
    }
    // A whole picture from elsewhere is offered its copy and placed.
    chosen = (elsewhere / "whole.jpg").string();
    boxes.texts.clear();
    boxes.answers = {ui::Answer::Yes};
    EXPECT_EQ(create({30, 20}), "IPrt11");
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("ｺﾋﾟｰしますか"), std::string::npos);
    EXPECT_TRUE(fs::exists(layouts / "whole.jpg"));
}

// A layout keeps a picture as a bitmap or a JPEG only: another kind is refused where it is chosen,
// before anything is copied; a bitmap whose extension is in capitals is read back as itself.
TEST(TForm1Files, OnlyBitmapsAndJpegsArePlacedAndReadBackInAnyCase) {
    EditorEnvironment env;
    AnsweredBoxes boxes;
    const fs::path layouts = env.Home() / "layouts";
    const fs::path elsewhere = env.Home() / "elsewhere";
    fs::create_directories(layouts);
    fs::create_directories(elsewhere);
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(QString::fromStdString((elsewhere / "logo.png").string()), "PNG"));
    ASSERT_TRUE(image.save(QString::fromStdString((layouts / "logo.png").string()), "PNG"));
    ASSERT_TRUE(image.save(QString::fromStdString((layouts / "MARK.BMP").string()), "BMP"));
    Editor editor((layouts / "kinds.rp5").string());
    le::TForm1& form = editor.form;
    form.MnSnap->setChecked(false);
    form.Save1Click();
    showEditor(form);
    std::string chosen;
    form.ChoosePictureFile = [&] { return std::optional<std::string>(chosen); };
    const auto create = [&](QPoint at) {
        form.SpObj4->click();
        QTest::mouseMove(form.QRBand1, at);
        QTest::mouseClick(form.QRBand1, Qt::LeftButton, {}, at);
        return form.State.Selection.empty() ? std::string() : form.State.Selection.front();
    };
    const std::string refused =
        "絵 logo.png は読み込めません。\r\n絵は BMP ﾌｧｲﾙ (*.bmp) か JPEG ﾌｧｲﾙ (*.jpg) を選んでください。";

    // Placing: from elsewhere (no copy is offered nor made) or beside the layout.
    for (const fs::path& png : {elsewhere / "logo.png", layouts / "logo.png"}) {
        boxes.texts.clear();
        chosen = png.string();
        EXPECT_EQ(create({30, 20}), "");
        EXPECT_EQ(boxes.texts, std::vector<std::string>{refused});
        EXPECT_TRUE(form.Layout.Components().empty());
    }
    // 読込み... of a placed picture: refused the same way, the picture keeps its file.
    chosen = (layouts / "MARK.BMP").string();
    const std::string mark = create({30, 20});
    ASSERT_EQ(mark, "IPrt11");
    boxes.texts.clear();
    chosen = (elsewhere / "logo.png").string();
    EXPECT_EQ(form.ExecutePictureOpen(), std::nullopt);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{refused});
    EXPECT_FALSE(fs::exists(layouts / "logo.jpg"));

    boxes.texts.clear();
    form.Save1Click();
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
    ASSERT_TRUE(form.OpenLayoutFile(form.LayoutPath));
    const auto* picture = form.Layout.Find<printables::TZEImageEx>(mark);
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->Picture().isNull());
    EXPECT_EQ(fs::path(picture->FileName()).filename(), "MARK.BMP");
}

TEST(TForm1Files, OlderFormatsAskUnlessTheLayoutIsAlreadyOfThatFormat) {
    EditorEnvironment env;
    AnsweredBoxes boxes;
    Editor editor;
    editor.addLabel("LPrt11");
    for (const char* name : {"a.rp2", "b.rp2", "c.RP2", "d.mrp", "e.MRP", "f.rp1", "g.rp4", "h.rp5"}) {
        boxes.texts.clear();
        const std::string before = os::lowerExtension(editor.form.LayoutPath);
        editor.answer = (env.Home() / name).string();
        editor.form.State.LayoutModified = true;
        editor.form.SaveAs1Click();
        const std::string ext = os::lowerExtension(name);
        const std::string warning = le::FormatOf(name).Warning;
        const bool asked = !warning.empty() && before != ext;
        EXPECT_EQ(boxes.texts, asked ? std::vector<std::string>{warning} : std::vector<std::string>{})
            << name;
        EXPECT_TRUE(fs::is_regular_file(env.Home() / name)) << name;
        EXPECT_EQ(editor.caption(), std::string("ﾚﾎﾟｰﾄｴﾃﾞｨﾀ : ") + name) << name;
        EXPECT_FALSE(editor.form.State.LayoutModified) << name;
        // Reopened or kept, the label is on the page.
        EXPECT_EQ(editor.form.Layout.ComponentCount(), 1u) << name;
        EXPECT_NE(editor.form.HostOf("LPrt11"), nullptr) << name;
    }
    // The oldest format kept the label.
    le::LayoutDocument mrp;
    le::EditorState state;
    le::ReadLegacyLayoutFile({mrp, state, {}}, (env.Home() / "e.MRP").string());
    EXPECT_EQ(mrp.ComponentCount(), 1u);
}

// Saving in the oldest format names what it cannot keep of this layout: the kind of a picture that
// is no bitmap and the print items it does not know, each once; Cancel writes nothing.
TEST(TForm1Files, SavingAsMrpListsWhatTheFormatDrops) {
    EditorEnvironment env;
    AnsweredBoxes boxes;
    Editor editor((env.Home() / "old.mrp").string());
    editor.form.Layout.Add<printables::TZEImageEx>("IPrt11", le::kHeaderBand).SetFileName("logo.jpg");
    editor.form.Layout.Add<printables::TZEImageEx>("IPrt12", le::kHeaderBand).SetFileName("mark.BMP");
    editor.form.Layout.Add<printables::TZEImageEx>("IPrt33", le::kHeaderBand).SetFileName("page3.jpg");
    editor.form.Layout.Add<printables::TZELabelEx>("KPrt1181", le::kTitleBand);
    editor.form.Layout.Add<printables::TZELabelEx>("KPrt115", le::kHeaderBand);
    auto& header = editor.form.Layout.Add<printables::TZEMeisaiGridEx>("MPrt24", le::kTitleBand);
    header.SetColCount(2);
    header.SetColItemNo(0, 181);
    header.SetColItemNo(1, 135);
    editor.form.ShowLayoutObjects();
    boxes.answers = {ui::Answer::Cancel};
    editor.form.SaveAs1Click();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], le::FormatOf("old.mrp").Warning +
                                  "\r\n\r\n次のものはこの形式では保存されません。"
                                  "\r\n  絵 logo.jpg の種類（開くときは logo.bmp を読みます）"
                                  "\r\n  印刷項目 品名２欄");
    EXPECT_FALSE(fs::exists(env.Home() / "old.mrp"));
}

// What the oldest format's header has no field for (layout 2's own footer, 自動, the detail-title
// band with its objects, the right and bottom margins, the date style) goes into a record of its
// own that other readers skip, and the reopened layout has it back; what it cannot keep is named.
TEST(TForm1Files, SavingAsMrpKeepsWhatItCanAndNamesTheRest) {
    EditorEnvironment env;
    AnsweredBoxes boxes;
    const fs::path file = env.Home() / "kept.mrp";
    Editor editor(file.string());
    le::PageDesign& page = editor.form.Layout.Page;
    page.CbGHead = true;
    page.LayoutTable[0] = {"1. かがみ", "40", "8", "7", "30", "20", "1"};
    page.LayoutTable[1] = {"2. 明細", "40", "8", "8", "10", "25", "1"};
    page.eYohaku3 = "12";
    page.eYohaku4 = "14";
    page.rYMD1 = 2;
    page.EdKugiri = ".";
    const auto place = [&](const std::string& name, int band, int top) {
        auto& l = editor.form.Layout.Add<printables::TZELabelEx>(name, band);
        l.SetCaption(name);
        le::SetObjectSize(l, 100, top, 300, 50);
        le::BoundsFromSize(l, le::SizeFlags::All());
    };
    place("LPrt11", le::kHeaderBand, 50);
    place("LPrt12", le::kTitleBand, 30);
    place("LPrt21", le::kHeaderBand, 60);
    place("LPrt22", le::kTitleBand, 20);
    place("LPrt23", le::kFooterBand, 10);
    place("LPrt24", le::kDetailBand, 5);
    editor.form.Layout.Find<printables::TZELabelEx>("LPrt21")->SetFont(
        {.name = "ＭＳ 明朝", .color = 0x0000FF});
    editor.form.ShowLayoutObjects();

    boxes.answers = {ui::Answer::Cancel};
    editor.form.SaveAs1Click();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], le::FormatOf("kept.mrp").Warning +
                                  "\r\n\r\n次のものはこの形式では保存されません。"
                                  "\r\n  レイアウト２の明細の高さ 8mm（レイアウト１の 7mm になります）"
                                  "\r\n  文字の色（黒で印刷されます）");
    EXPECT_FALSE(fs::exists(file));

    boxes.texts.clear();
    editor.form.SaveAs1Click();
    ASSERT_TRUE(fs::is_regular_file(file));
    // The record as its offsets lay it out.
    const std::string bytes = ::readBytes(file);
    ASSERT_EQ(bytes.size() % 193, 0u);
    std::string extras;
    for (std::size_t at = 0; at < bytes.size(); at += 193) {
        if (static_cast<unsigned char>(bytes[at]) == 20) {
            extras = bytes.substr(at, 193);
        }
    }
    ASSERT_EQ(extras.size(), 193u) << "no record of kind 20";
    const auto i16 = [&](std::size_t at) {
        return static_cast<std::int16_t>(static_cast<unsigned char>(extras[at]) |
                                         (static_cast<unsigned char>(extras[at + 1]) << 8));
    };
    EXPECT_EQ(i16(1), 300);
    EXPECT_EQ(i16(3), 100);
    EXPECT_EQ(extras[5], 1);
    EXPECT_EQ(extras[6], 1);
    EXPECT_EQ(extras[7], 1);
    EXPECT_EQ(i16(8), 400);
    EXPECT_EQ(i16(10), 400);
    EXPECT_EQ(i16(12), 80);
    EXPECT_EQ(i16(14), 80);
    EXPECT_EQ(i16(16), 120);
    EXPECT_EQ(i16(18), 140);
    EXPECT_EQ(extras[20], 2);
    EXPECT_EQ(extras[21], '.');
    // The header keeps the format's own values: header plus title, one footer (layout 1's).
    float header2 = 0;
    std::memcpy(&header2, bytes.data() + 44, 4);
    EXPECT_EQ(header2, 48.0f);
    EXPECT_EQ(static_cast<unsigned char>(bytes[190]) | (static_cast<unsigned char>(bytes[191]) << 8), 300);

    // Reopened as saved: the page values and the title band's objects where they were.
    EXPECT_EQ(editor.caption(), "ﾚﾎﾟｰﾄｴﾃﾞｨﾀ : kept.mrp");
    const le::PageDesign& read = editor.form.Layout.Page;
    EXPECT_TRUE(read.CbGHead);
    for (std::size_t d = 0; d < 2; ++d) {
        EXPECT_EQ(read.LayoutTable[d][le::kHeaderColumn], "40") << d;
        EXPECT_EQ(read.LayoutTable[d][le::kTitleColumn], "8") << d;
        EXPECT_EQ(read.LayoutTable[d][le::kAutoColumn], "1") << d;
    }
    EXPECT_EQ(read.LayoutTable[0][le::kFooterColumn], "30");
    EXPECT_EQ(read.LayoutTable[1][le::kFooterColumn], "10");
    EXPECT_EQ(read.eYohaku3, "12");
    EXPECT_EQ(read.eYohaku4, "14");
    EXPECT_EQ(read.rYMD1, 2);
    EXPECT_EQ(read.EdKugiri, ".");
    // The format names texts afresh: each is found by its caption, the name it was given.
    const auto byCaption = [&](const std::string& caption) -> const le::DesignItem* {
        for (const auto& item : editor.form.Layout.Components()) {
            const auto* l = dynamic_cast<const printables::TZELabelEx*>(item->Object.get());
            if (l != nullptr && l->Caption() == caption) {
                return item.get();
            }
        }
        return nullptr;
    };
    for (const auto& [caption, band, top] : {std::tuple{"LPrt11", le::kHeaderBand, 50},
                                             {"LPrt12", le::kTitleBand, 30},
                                             {"LPrt21", le::kHeaderBand, 60},
                                             {"LPrt22", le::kTitleBand, 20},
                                             {"LPrt23", le::kFooterBand, 10}}) {
        const le::DesignItem* item = byCaption(caption);
        ASSERT_NE(item, nullptr) << caption;
        EXPECT_EQ(item->Band, band) << caption;
        EXPECT_EQ(le::LayoutDigitOf(item->Name), caption[4] - '0') << caption;
        EXPECT_EQ(le::GetObjectSize(*item->Object).top, top) << caption;
    }
}

// The open dialog's last type names every layout file it lists, each pattern once.
TEST(TForm1Files, TheOpenDialogsAllLayoutsTypeNamesItsPatternsOnce) {
    EditorEnvironment env;
    AnsweredBoxes boxes;
    le::TForm1 form;
    QStringList filters;
    QTimer::singleShot(0, &form, [&filters] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        dialog->reject();
    });
    form.Open1Click();
    ASSERT_EQ(filters.size(), 7);
    EXPECT_EQ(filters.back().toStdString(), "全てのﾚﾎﾟｰﾄﾌｧｲﾙ (*.mrp *.rp1 *.rp2 *.rp3 *.rp4 *.rp5)");
    EXPECT_EQ(filters.front().toStdString(), "見積ｿﾞﾙﾃ6 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp5)");
}

TEST(TForm1Files, TheMenuKeysAndClosingAskAsAUserSeesThem) {
    EditorEnvironment env;
    AnsweredBoxes boxes;
    Editor editor((env.Home() / "keys.rp5").string());
    showEditor(editor.form);
    editor.addLabel("LPrt11");

    // Ctrl+S on a new layout asks for a name.
    QTest::keyClick(&editor.form, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(editor.offered, std::vector<std::string>{""});
    EXPECT_EQ(editor.caption(), "ﾚﾎﾟｰﾄｴﾃﾞｨﾀ : keys.rp5");

    // Ctrl+O on a modified layout asks first; Cancel keeps everything, the open dialog unseen.
    editor.addLabel("LPrt12");
    int opened = 0;
    editor.form.ChooseOpenFile = [&opened] {
        ++opened;
        return std::optional<std::string>();
    };
    boxes.answers = {ui::Answer::Cancel};
    QTest::keyClick(&editor.form, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"\r\n'keys.rp5' は変更されています。保存しますか？"});
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(editor.form.State.LayoutModified);

    // Closing: Cancel keeps the window; No closes it without saving.
    boxes.texts.clear();
    boxes.answers = {ui::Answer::Cancel};
    editor.form.Exit1->trigger();
    EXPECT_TRUE(editor.form.isVisible());
    EXPECT_EQ(boxes.texts.size(), 1u);
    boxes.answers = {ui::Answer::No};
    editor.form.Exit1->trigger();
    EXPECT_FALSE(editor.form.isVisible());
    le::LayoutDocument saved;
    le::EditorState state;
    le::ReadLayoutFile({saved, state, {}}, (env.Home() / "keys.rp5").string());
    EXPECT_EQ(saved.ComponentCount(), 1u);
}

TEST(TForm1Files, TheNewLayoutDialogOffersTheSixKinds) {
    EditorEnvironment env;
    le::TFrmNew dialog;
    EXPECT_EQ(dialog.windowTitle().toStdString(), "新規作成");
    EXPECT_EQ(dialog.RGrp1->title().toStdString(), "ﾚﾎﾟｰﾄ ﾌｧｲﾙ の種類");
    const QList<QRadioButton*> kinds = dialog.RGrp1->findChildren<QRadioButton*>();
    std::vector<std::string> texts;
    for (const QRadioButton* b : kinds) {
        texts.push_back(b->text().toStdString());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"見積書", "材料集計表", "原価明細書", "品名ﾏｽﾀ", "発注書",
                                               "件名一覧表"}));
    EXPECT_EQ(dialog.ReportKind(), 1);
    showEditor(dialog);
    // The first kind has the focus; four steps down and Enter choose 発注書.
    ASSERT_EQ(QApplication::focusWidget(), kinds[0]);
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ReportKind(), 5);
}

TEST(TForm1Files, SaveAsRefusesUnknownExtensionsAndCancelledQuestions) {
    EditorEnvironment env;
    AnsweredBoxes boxes;
    Editor editor((env.Home() / "x.txt").string());
    editor.addLabel("LPrt11");
    editor.form.SaveAs1Click();
    EXPECT_FALSE(fs::exists(env.Home() / "x.txt"));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find(".rp5, .rp4, .rp2, .mrp, .rp1"), std::string::npos);
    EXPECT_TRUE(editor.form.State.LayoutModified);

    boxes.answers = {ui::Answer::Cancel};
    editor.answer = (env.Home() / "old.mrp").string();
    editor.form.SaveAs1Click();
    EXPECT_FALSE(fs::exists(env.Home() / "old.mrp"));
    EXPECT_EQ(editor.caption(), "ﾚﾎﾟｰﾄｴﾃﾞｨﾀ : 無題");
    EXPECT_TRUE(editor.form.State.LayoutModified);
}

TEST(TForm1Files, TwoEditorsSaveToTheirOwnFiles) {
    EditorEnvironment env;
    AnsweredBoxes boxes;
    fs::create_directories(env.Home() / "a");
    fs::create_directories(env.Home() / "b");
    Editor first((env.Home() / "a" / "same.rp5").string());
    Editor second((env.Home() / "b" / "same.rp5").string());
    first.addLabel("LPrt11");
    second.addLabel("LPrt12");
    first.form.SaveAs1Click();
    second.form.SaveAs1Click();
    // The other editor's save rewrote "DataDir"; the first still saves into its own folder.
    first.addLabel("LPrt13");
    first.form.Save1Click();
    le::LayoutDocument a;
    le::LayoutDocument b;
    le::EditorState state;
    le::ReadLayoutFile({a, state, {}}, (env.Home() / "a" / "same.rp5").string());
    le::ReadLayoutFile({b, state, {}}, (env.Home() / "b" / "same.rp5").string());
    // A read numbers the objects afresh: the counts tell the files apart.
    EXPECT_EQ(a.ComponentCount(), 2u);
    EXPECT_EQ(b.ComponentCount(), 1u);
    EXPECT_EQ(first.offered.size(), 1u);
}

TEST(TForm1Files, RefusedFilesLeaveTheLayoutAsItWas) {
    EditorEnvironment env;
    AnsweredBoxes boxes;
    Editor editor((env.Home() / "mine.rp5").string());
    editor.addLabel("LPrt11");
    editor.form.SaveAs1Click();

    le::LayoutDocument takeOff;
    takeOff.ReportKind = 7;
    le::WriteLayoutFile(takeOff, (env.Home() / "takeoff.rp5").string());
    std::ofstream(env.Home() / "short.rp5", std::ios::binary) << std::string(100, '\1');
    std::ofstream(env.Home() / "empty.rp5", std::ios::binary).flush();
    std::ofstream(env.Home() / "noise.mrp", std::ios::binary) << std::string(193 * 2, '\x5a');
    const std::string noHeader = "レイアウトファイルではありません（ヘッダーレコードがありません）: ";
    const std::vector<std::pair<const char*, std::string>> refused = {
        {"takeoff.rp5", "互換性のないレポートファイルです。（拾い出し表）"},
        {"short.rp5", "レイアウトファイルの長さが正しくありません"},
        {"empty.rp5", noHeader + (env.Home() / "empty.rp5").string()},
        {"noise.mrp", noHeader + (env.Home() / "noise.mrp").string()},
    };
    for (const auto& [name, message] : refused) {
        boxes.texts.clear();
        editor.open = (env.Home() / name).string();
        editor.form.Open1Click();
        ASSERT_EQ(boxes.texts.size(), 1u) << name;
        EXPECT_EQ(boxes.texts[0].rfind(message, 0), 0u) << boxes.texts[0];
        EXPECT_EQ(editor.caption(), "ﾚﾎﾟｰﾄｴﾃﾞｨﾀ : mine.rp5") << name;
        EXPECT_TRUE(editor.form.Layout.Exists("LPrt11")) << name;
        EXPECT_NE(editor.form.HostOf("LPrt11"), nullptr) << name;
        EXPECT_EQ(editor.form.Layout.ReportKind, 1) << name;
    }
    // A take-off layout in the oldest format opens, with its grid tool.
    le::WriteLegacyLayoutFile(takeOff, (env.Home() / "takeoff.mrp").string());
    editor.open = (env.Home() / "takeoff.mrp").string();
    editor.form.Open1Click();
    EXPECT_EQ(editor.form.Layout.ReportKind, 7);
    EXPECT_TRUE(editor.form.SpObj7->isEnabled());
    EXPECT_EQ(editor.caption(), "ﾚﾎﾟｰﾄｴﾃﾞｨﾀ : takeoff.mrp");
}

// A file with 32767 rows per page and pictures that exist nowhere opens with one box naming the row
// count it put right (no internal object names) and one listing each missing picture once; the
// values put right leave the layout modified.
TEST(TForm1Files, OpeningNamesPageValuesPutRightAndMissingPictures) {
    EditorEnvironment env;
    AnsweredBoxes boxes;
    LayoutRecordBytes header(225, 0);
    header.i16(1, 500).u8(3, '1').i16(4, 1).i16(12, 100).i16(16, 100).i16(18, 600).i16(26, 80).i16(30, 200);
    header.i16(35, 32767).i16(20, 600).i16(28, 80).i16(32, 200).i16(37, 25);
    LayoutRecordBytes pictures(225, 5);
    for (int i = 0; i < 3; ++i) {
        pictures.u8(1 + i, 1).u8(5 + i, 1).i16(25 + 2 * i, 300).i16(33 + 2 * i, 200);
        pictures.str(41 + 32 * i, i == 2 ? "lost.jpg" : "gone.bmp");
    }
    const fs::path file = env.Home() / "hostile.rp5";
    std::ofstream(file, std::ios::binary) << header.bytes() << pictures.bytes();

    Editor editor;
    editor.open = file.string();
    editor.form.Open1Click();
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[0],
              "hostile.rp5 の用紙の値を次のように読みました。\r\nﾚｲｱｳﾄ 1 の明細の行数 32767 "
              "は用紙に収まらないため、"
              "24 にしました。");
    EXPECT_EQ(boxes.texts[1],
              "次の画像ファイルが見つかりません。画像は表示も印刷もされません。\r\n  gone.bmp\r\n  lost.jpg");
    EXPECT_EQ(editor.caption(), "ﾚﾎﾟｰﾄｴﾃﾞｨﾀ : hostile.rp5");
    EXPECT_EQ(editor.form.Layout.Page.LayoutTable[0][le::kRowsColumn], "24");
    EXPECT_TRUE(editor.form.State.LayoutModified);
    // The placeholders are on the surface, where a click finds them.
    for (const char* name : {"IPrt11", "IPrt12", "IPrt13"}) {
        ASSERT_NE(editor.form.HostOf(name), nullptr) << name;
        EXPECT_FALSE(editor.form.HostOf(name)->isHidden()) << name;
    }
}

// Two detail grids printing one item on the detail band: opening says so by the column's caption,
// and the preview refuses with the same words, never the name of a printable.
TEST(TForm1Files, DuplicateGridColumnsAreNamedOnOpeningAndPreview) {
    EditorEnvironment env;
    AnsweredBoxes boxes;
    le::LayoutDocument source;
    source.ReportKind = 3;
    for (const char* name : {"MPrt11", "MPrt12"}) {
        auto& grid = source.Add<printables::TZEMeisaiGridEx>(name, le::kDetailBand);
        grid.SetColCount(2);
        grid.SetColItemNo(0, 27);
        grid.SetColItemNo(1, name[5] == '1' ? 26 : 45);
    }
    const fs::path file = env.Home() / "dup.rp5";
    le::WriteLayoutRecords(le::LayoutFileRecords(source, true, 500, false), file.string());

    Editor editor;
    editor.open = file.string();
    editor.form.Open1Click();
    const std::string said =
        "明細ｸﾞﾘｯﾄﾞの次の列は同じﾚｲｱｳﾄで重複しているため印刷できません。"
        "どちらかの列を削除してください。\r\n  ﾚｲｱｳﾄ 1 : 見積数量";
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"dup.rp5 の" + said});
    EXPECT_EQ(editor.caption(), "ﾚﾎﾟｰﾄｴﾃﾞｨﾀ : dup.rp5");

    le::LayoutPreviewRequest request;
    request.Preview = false;
    try {
        le::RunLayoutPreview(editor.form.Layout, request);
        ADD_FAILURE() << "previewed";
    } catch (const le::LayoutEditError& e) {
        EXPECT_EQ(e.what(), said);
    }
}

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The rule-grid records (kind 8) of a file of 225-byte records.
std::vector<std::string> ruleGridRecords(const std::string& bytes) {
    std::vector<std::string> records;
    for (std::size_t at = 0; at + le::kFullRecordSize <= bytes.size(); at += le::kFullRecordSize) {
        if (bytes[at] == 8) {
            records.push_back(bytes.substr(at, le::kFullRecordSize));
        }
    }
    return records;
}

// The rows a grid's design view rules between its top and bottom edges.
int innerRowRules(printables::TZELineGridEx& grid) {
    print::RecordingCanvas canvas(96, 96);
    grid.Paint(canvas);
    std::istringstream lines(canvas.log());
    int rules = 0;
    for (std::string line; std::getline(lines, line);) {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (std::sscanf(line.c_str(), "polyline %d,%d %d,%d", &x1, &y1, &x2, &y2) == 4 && y1 == y2 &&
            y1 > 1 && y1 < grid.Height() - 2) {
            ++rules;
        }
    }
    return rules;
}

// The shipped layouts' rule grids on the detail band: a report printing that band once per detail
// row keeps the page's rows in the file and the design view draws one row of them, where the
// estimate's detail band shows every row. What the design view shows changes no byte: saved from
// the window, the rule-grid records are those the layout makes without a window, and the detail
// band's grid holds the page's rows and their height (kind 8: band 1 + i, row count 65 + i,
// Height 17 + 2i).
TEST(TForm1Files, DetailRuleGridsShowAsPrintedAndKeepTheirBytes) {
    EditorEnvironment env;
    AnsweredBoxes boxes;
    const fs::path shipped = ZOLT_DEFAULT_LAYOUTS;
    struct Case {
        std::string name;
        int rows;
        int height;  // 0.1 mm
    };
    for (const Case& c :
         {Case{"原価明細表A4", 20, 1400}, Case{"材料集計表A4", 33, 2310}, Case{"件名一覧表A4", 20, 1400},
          Case{"品名ﾏｽﾀA4", 37, 2405}, Case{"見積書A4", 15, 1050}}) {
        SCOPED_TRACE(c.name);
        const fs::path copy = env.Home() / (c.name + ".rp5");
        fs::copy_file(shipped / (c.name + ".rp5"), copy, fs::copy_options::overwrite_existing);
        le::LayoutDocument plain;
        le::EditorState plainState;
        le::ReadLayoutFile({plain, plainState, env.Home().string() + "/", 96}, copy.string());
        std::string expected;
        for (const std::string& record : le::LayoutFileRecords(plain, true, 500, false)) {
            expected += record;
        }

        Editor editor;
        editor.open = copy.string();
        editor.form.Open1Click();
        ASSERT_EQ(editor.caption(), "ﾚﾎﾟｰﾄｴﾃﾞｨﾀ : " + c.name + ".rp5");
        const bool everyRow = editor.form.Layout.ReportKind == 1;
        int grids = 0;
        for (const std::string& gridName : editor.form.Layout.BandOrder(le::kDetailBand)) {
            auto* grid = editor.form.Layout.Find<printables::TZELineGridEx>(gridName);
            if (grid == nullptr) {
                continue;
            }
            ++grids;
            ASSERT_GT(grid->RowCount(), 10);
            EXPECT_EQ(grid->RowsShown(), everyRow ? 0 : 1);
            EXPECT_EQ(innerRowRules(*grid), everyRow ? grid->RowCount() - 1 : 0);
        }
        EXPECT_GE(grids, 1);
        editor.form.Save1Click();
        const std::vector<std::string> saved = ruleGridRecords(fileBytes(copy));
        EXPECT_EQ(saved, ruleGridRecords(expected));
        bool found = false;
        for (const std::string& r : saved) {
            for (int i = 0; i < 2; ++i) {
                if (r[static_cast<std::size_t>(1 + i)] == le::kDetailBand &&
                    r[static_cast<std::size_t>(3 + i)] == 1) {
                    found = true;
                    EXPECT_EQ(static_cast<unsigned char>(r[static_cast<std::size_t>(65 + i)]), c.rows);
                    const auto lo = static_cast<unsigned char>(r[static_cast<std::size_t>(17 + 2 * i)]);
                    const auto hi = static_cast<unsigned char>(r[static_cast<std::size_t>(18 + 2 * i)]);
                    EXPECT_EQ(lo | hi << 8, c.height);
                }
            }
        }
        EXPECT_TRUE(found);
    }
}

TEST(TForm1Files, OpenShowsTheFilesObjectsOnLayoutOne) {
    EditorEnvironment env;
    AnsweredBoxes boxes;
    Editor source((env.Home() / "src.rp5").string());
    source.addLabel("LPrt11");
    source.form.Layout.Add<printables::TZELabelEx>("LPrt22", le::kFooterBand);
    source.form.SaveAs1Click();

    Editor editor;
    editor.form.MnPg1Click(editor.form.MnPg[1]);
    editor.open = (env.Home() / "src.rp5").string();
    editor.form.Open1Click();
    EXPECT_EQ(editor.form.State.CurrentLayout, 1);
    ASSERT_NE(editor.form.HostOf("LPrt11"), nullptr);
    EXPECT_FALSE(editor.form.HostOf("LPrt11")->isHidden());
    EXPECT_TRUE(editor.form.HostOf("LPrt22")->isHidden());
    EXPECT_FALSE(editor.form.State.LayoutModified);
    EXPECT_EQ(editor.form.StatusText(1).toStdString(), "見積書 設計 ： 1. かがみ（１ページ目）");
    // The layout's name is shown whole.
    showEditor(editor.form);
    const QLabel* panel = editor.form.StBarPanels[1];
    EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(panel->text()));
}

TEST(TForm1Files, ConfirmSaveChangesAsksOnlyForAModifiedLayout) {
    struct Case {
        const char* what;
        bool modified;
        std::optional<ui::Answer> answer;  // none: nothing asked
        std::optional<std::string> saveAs;
        bool goesOn;
        bool saved;
    };
    const std::vector<Case> cases = {
        {"unmodified", false, std::nullopt, std::nullopt, true, false},
        {"yes", true, ui::Answer::Yes, "kept.rp5", true, true},
        {"yes, save as cancelled", true, ui::Answer::Yes, std::nullopt, false, false},
        {"no", true, ui::Answer::No, std::nullopt, true, false},
        {"cancel", true, ui::Answer::Cancel, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        EditorEnvironment env;
        AnsweredBoxes boxes;
        Editor editor(c.saveAs ? std::optional<std::string>((env.Home() / *c.saveAs).string())
                               : std::nullopt);
        editor.form.State.LayoutModified = c.modified;
        if (c.answer) {
            boxes.answers = {*c.answer};
        }
        bool wentOn = true;
        try {
            editor.form.ConfirmSaveChanges();
        } catch (const ui::Abort&) {
            wentOn = false;
        }
        EXPECT_EQ(wentOn, c.goesOn) << c.what;
        EXPECT_EQ(fs::exists(env.Home() / "kept.rp5"), c.saved) << c.what;
        if (c.answer) {
            ASSERT_FALSE(boxes.texts.empty()) << c.what;
            EXPECT_EQ(boxes.texts[0], "\r\n'無題' は変更されています。保存しますか？") << c.what;
        } else {
            EXPECT_TRUE(boxes.texts.empty()) << c.what;
        }
    }
}

TEST(TForm1Files, NewStartsAnEmptyLayoutOfTheChosenKind) {
    EditorEnvironment env;
    AnsweredBoxes boxes;
    Editor editor((env.Home() / "n.rp5").string());
    editor.addLabel("LPrt11");
    editor.form.Layout.Page.LayoutTable[3][le::kNameColumn] = "別紙";
    editor.form.SaveAs1Click();
    editor.form.ChooseNewKind = [] { return std::optional<int>(2); };
    editor.form.New1Click();
    EXPECT_EQ(editor.form.Layout.ReportKind, 2);
    EXPECT_EQ(editor.form.Layout.ComponentCount(), 0u);
    EXPECT_EQ(editor.form.HostOf("LPrt11"), nullptr);
    EXPECT_EQ(editor.form.Layout.Page.LayoutTable[3], le::LayoutRow{});
    EXPECT_EQ(editor.caption(), "ﾚﾎﾟｰﾄｴﾃﾞｨﾀ : 無題");
    EXPECT_EQ(editor.form.StatusText(1).toStdString(), "材料集計表 設計 ： 1ﾍﾟｰｼﾞ");
    EXPECT_EQ(env.Key().readString(le::kEditorSection, "DataDir"), std::optional<std::string>(""));
    EXPECT_FALSE(editor.form.State.LayoutModified);
    // The next save asks for a name.
    editor.answer.reset();
    editor.form.Save1Click();
    EXPECT_EQ(editor.offered.back(), "");
}

}  // namespace
