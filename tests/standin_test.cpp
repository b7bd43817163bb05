// End to end through the stand-in host: the real DLL, the real dialog driven as a person would.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "output_bytes.h"
#include "plugin_texts.h"
#include "standin_run.h"
#include "temp_folder.h"

namespace {

// A text as the journal writes it, CR and LF as \r and \n.
std::wstring AsJournaled(const std::wstring& text)
{
    std::wstring journaled;
    for (wchar_t unit : text)
        journaled += unit == L'\r' ? L"\\r" : unit == L'\n' ? L"\\n" : std::wstring(1, unit);
    return journaled;
}

// A temporary folder with a dictd dictionary X of three articles, 6, 2 and 4 bytes in UTF-16:
// "шес", "д" and "че", in UTF-8 in the .dict.
class StandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteDictd(L"X", false);
    }

    void WriteDictd(const std::wstring& name, bool compressed)
    {
        temp.WriteDictd(name, {"\xD1\x88\xD0\xB5\xD1\x81\n", "\xD0\xB4\n", "\xD1\x87\xD0\xB5\n"}, compressed);
    }
    std::wstring DictX() const
    {
        return L"--dict " + temp.Quoted(L"X.index");
    }

    TempFolder temp;
    const std::vector<std::string> sorted = {Utf16(L"д"), Utf16(L"че"), Utf16(L"шес")};
};

TEST_F(StandIn, DialogOpensWithItsDefaults)
{
    const HostRun run =
        RunHost(DictX() + L" --dict \"" + BuildFolder() + L"\\sample\\sample.index\" --cancel");
    EXPECT_EQ(
        std::vector<std::wstring>{L"dialog: caption=\"" + kDialogTitle +
                                  L"\" "
                                  L"dictionary=\"X\" entries=2 file=\"sortsize.txt\" to-file=1 to-window=0 "
                                  L"strip-tags=0 owner=main"},
        run.Lines(L"dialog: "));
}

TEST_F(StandIn, CancelEscapeAndClosingCreateNoFile)
{
    for (const WCHAR* press : {L"--cancel", L"--escape", L"--close"}) {
        const HostRun run = RunHost(DictX() + L" --file " + temp.Quoted(L"out.txt") + L" " + press);
        EXPECT_EQ(0u, run.exitCode) << press;
        EXPECT_EQ(std::vector<std::wstring>{L"result: 0"}, run.Lines(L"result: ")) << press;
        EXPECT_TRUE(run.Lines(L"status: ").empty()) << press;
        EXPECT_TRUE(run.Lines(L"box: ").empty()) << press;
        EXPECT_EQ("(missing)", temp.Read(L"out.txt")) << press;
    }
}

TEST_F(StandIn, ExportsTheFileByteForByte)
{
    WriteDictd(L"Z", true);
    for (const WCHAR* dictionary : {L"X.index", L"Z.index"}) {
        const HostRun run =
            RunHost(L"--dict " + temp.Quoted(dictionary) + L" --file " + temp.Quoted(L"out.txt"));
        EXPECT_EQ(0u, run.exitCode);
        EXPECT_EQ(ExpectedFile(std::wstring(dictionary, 1), sorted, 3), temp.Read(L"out.txt")) << dictionary;
        EXPECT_EQ(std::vector<std::wstring>{L"box: text=\"" + kSuccessText + L"\" caption=\"" +
                                            Escaped(temp.Path(L"out.txt")) + L"\" icon=none owner=main"},
                  run.Lines(L"box: "));
        EXPECT_EQ(
            (std::vector<std::wstring>{L"status: " + kSortingText, L"status: " + kWritingText, L"status: "}),
            run.Lines(L"status: "));
        EXPECT_EQ(std::vector<std::wstring>{L"result: 0"}, run.Lines(L"result: "));
    }
}

// A bare or relative name lands in the host's current folder, and the success box is captioned
// with the name as the user typed it.
TEST_F(StandIn, ANameWithoutAFolderLandsInTheHostsCurrentFolder)
{
    CreateDirectoryW(temp.Path(L"sub").c_str(), nullptr);
    for (const WCHAR* name : {L"bare.txt", L"sub\\relative.txt"}) {
        SCOPED_TRACE(name);
        const HostRun run =
            RunHost(L"--dict " + temp.Quoted(L"X.index") + L" --file " + name, temp.Path(L""));
        EXPECT_EQ(std::vector<std::wstring>{L"box: text=\"" + kSuccessText + L"\" caption=\"" +
                                            Escaped(name) + L"\" icon=none owner=main"},
                  run.Lines(L"box: "));
        EXPECT_EQ(ExpectedFile(L"X", sorted, 3), temp.Read(name));
    }
}

// The host's windows are read through its variables at every call: after a host has made new
// ones between two calls, the second run's dialog, status line and box are in the new ones.
TEST_F(StandIn, ASecondCallFollowsTheHostsNewWindows)
{
    const HostRun run = RunHost(DictX() + L" --file " + temp.Quoted(L"out.txt") +
                                L" --next --new-windows --file " + temp.Quoted(L"second.txt"));
    EXPECT_EQ(0u, run.exitCode);
    const auto replaced = std::find(run.journal.begin(), run.journal.end(), L"host: new windows");
    ASSERT_NE(run.journal.end(), replaced);
    std::vector<std::wstring> seen;
    for (auto line = replaced + 1; line != run.journal.end(); ++line) {
        if (line->compare(0, 7, L"status:") == 0 || line->compare(0, 4, L"box:") == 0) seen.push_back(*line);
        if (line->compare(0, 15, L"dialog: caption") == 0) seen.push_back(line->substr(line->rfind(L' ')));
    }
    EXPECT_EQ(
        (std::vector<std::wstring>{L" owner=main", L"status: " + kSortingText, L"status: " + kWritingText,
                                   L"box: text=\"" + kSuccessText + L"\" caption=\"" +
                                       Escaped(temp.Path(L"second.txt")) + L"\" icon=none owner=main",
                                   L"status: "}),
        seen);
    EXPECT_EQ(ExpectedFile(L"X", sorted, 3), temp.Read(L"second.txt"));
}

// Only a click on OK starts the run: every other notification of every control, OK's and
// Отмена's included, leaves the dialog open with its choices and starts nothing.
TEST_F(StandIn, NotificationsDoNothingUntilOk)
{
    const HostRun run = RunHost(DictX() + L" --strip-tags --notify-all --file " + temp.Quoted(L"out.txt"));
    EXPECT_EQ(0u, run.exitCode);
    const auto sent = std::find(run.journal.begin(), run.journal.end(), L"dialog: notifications sent");
    ASSERT_NE(run.journal.end(), sent);
    ASSERT_NE(run.journal.end(), sent + 1);
    EXPECT_NE(std::wstring::npos,
              sent[1].find(L"file=\"" + temp.Path(L"out.txt") + L"\" to-file=1 to-window=0 strip-tags=1"))
        << "the choices as they were";
    EXPECT_TRUE(std::none_of(run.journal.begin(), sent, [](const std::wstring& line) {
        return line.compare(0, 7, L"status:") == 0 || line.compare(0, 4, L"box:") == 0;
    })) << "nothing ran before";
    EXPECT_EQ(1u, run.Lines(L"box: text=\"" + kSuccessText).size());
    EXPECT_NE("(missing)", temp.Read(L"out.txt"));
}

// The entry returns what the dialog box returns where the dialog cannot be had: -1 where it
// cannot be created, 0 where the host's main window is gone (the platform's rule for an owner
// that does not exist). Nothing is written, and the next call runs as ever.
TEST_F(StandIn, NoDialogNoRunAndTheNextCallRuns)
{
    for (const WCHAR* way : {L"--fail DialogBoxParamW:1", L"--dead-main-window"}) {
        SCOPED_TRACE(way);
        const HostRun run = RunHost(DictX() + L" " + way + L" --file " + temp.Quoted(L"none.txt") +
                                    L" --next --file " + temp.Quoted(L"out.txt"));
        const std::wstring first = wcscmp(way, L"--dead-main-window") == 0 ? L"result: 0" : L"result: -1";
        EXPECT_EQ((std::vector<std::wstring>{first, L"result: 0"}), run.Lines(L"result: "));
        EXPECT_EQ(1u, run.Lines(L"dialog: caption=").size()) << "the second call's dialog alone";
        EXPECT_EQ("(missing)", temp.Read(L"none.txt"));
        EXPECT_EQ(ExpectedFile(L"X", sorted, 3), temp.Read(L"out.txt"));
    }
}

// The pane is read at OK: a host that replaced its panes while the dialog was up gets the text
// in the new one.
TEST_F(StandIn, ThePaneIsReadAtOk)
{
    const HostRun run = RunHost(DictX() + L" --pane text --new-panes-before-ok");
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ(1u, run.Lines(L"host: new panes").size());
    EXPECT_EQ(
        std::vector<std::wstring>{
            L"pane: " + AsJournaled(kHeaderText + L"X:\r\n\r\nд\r\nче\r\nшес\r\n" + kTotalText + L"3")},
        run.Lines(L"pane: "));
    EXPECT_TRUE(run.Lines(L"box: ").empty());
}

TEST_F(StandIn, TagsAreRemovedOnlyWhenAsked)
{
    for (bool strip : {false, true}) {
        SCOPED_TRACE(strip ? "tags removed" : "tags kept");
        const HostRun run = RunHost(L"--file " + temp.Quoted(L"out.txt") + (strip ? L" --strip-tags" : L""));
        EXPECT_EQ(0u, run.exitCode);
        const std::string file = temp.Read(L"out.txt");
        EXPECT_EQ(!strip, file.find(Utf16(L"<b>")) != std::string::npos);
        EXPECT_NE(std::string::npos, file.find(Utf16(L"вода")));
    }
}

TEST_F(StandIn, WindowOutputIntoEachPane)
{
    for (const WCHAR* pane : {L"dictionary", L"text", L"translation"}) {
        const HostRun run = RunHost(DictX() + L" --pane " + pane);
        EXPECT_EQ(0u, run.exitCode) << pane;
        EXPECT_EQ(
            std::vector<std::wstring>{
                L"pane: " + AsJournaled(kHeaderText + L"X:\r\n\r\nд\r\nче\r\nшес\r\n" + kTotalText + L"3")},
            run.Lines(L"pane: "))
            << pane;
        EXPECT_TRUE(run.Lines(L"box: ").empty()) << pane;
    }
}

TEST_F(StandIn, TwoExportsInOneLoad)
{
    const HostRun run = RunHost(DictX() + L" --file " + temp.Quoted(L"out.txt") +
                                L" --next --pane text --next --file " + temp.Quoted(L"second.txt"));
    EXPECT_EQ(0u, run.exitCode);
    const std::vector<std::wstring> dialogs = run.Lines(L"dialog: caption=");
    ASSERT_EQ(3u, dialogs.size());
    EXPECT_NE(std::wstring::npos, dialogs[2].find(L"to-file=1 to-window=0"))
        << "a new dialog starts in file mode";
    EXPECT_EQ(ExpectedFile(L"X", sorted, 3), temp.Read(L"out.txt"));
    EXPECT_EQ(ExpectedFile(L"X", sorted, 3), temp.Read(L"second.txt"))
        << "the third run counts from 0 and writes a file";
    EXPECT_EQ(2u, run.Lines(L"box: text=\"" + kSuccessText).size());
}

// A host that reads its article file whenever the plug-in calls into it changes no byte of the
// output. The articles lie in the file in ascending size, so the stretches the plug-in reads
// follow each other through the file. Fewer articles go to the pane: a Wine edit control takes
// 20 s for 1,200 of them.
TEST_F(StandIn, ABusyHostChangesNoByte)
{
    const auto ascending = [this](const std::wstring& name, int count) {
        std::vector<std::string> entries;
        for (int i = 0; i < count; ++i) {
            const size_t units = 5 + size_t(i) * 40 / size_t(count);  // 10 to 88 bytes in UTF-16
            std::string text = std::to_string(i);
            if (units >= text.size() + 7) text = "<b>" + text + "</b>";
            text.resize(units, char('a' + i % 26));
            entries.push_back(text + "\n");
        }
        return L"--dict \"" + temp.WriteDictd(name, entries) + L"\" ";
    };
    const std::wstring toFile = ascending(L"Many", 1200) + L"--file " + temp.Quoted(L"out.txt");
    const std::wstring toPane = ascending(L"Few", 200) + L"--pane text";
    for (const std::wstring& output : {toFile, toPane}) {
        for (const WCHAR* strip : {L"", L" --strip-tags"}) {
            SCOPED_TRACE(output + strip);
            DeleteFileW(temp.Path(L"out.txt").c_str());
            const HostRun polite = RunHost(output + strip + L" --read-buffer-limit 0");
            const std::string politeFile = temp.Read(L"out.txt");
            // The reference itself: a whole export, read one article at a time.
            EXPECT_EQ(0u, polite.exitCode);
            const std::vector<std::wstring> refused = polite.Lines(L"read-buffer-limit: ");
            ASSERT_EQ(1u, refused.size());
            EXPECT_NE(L"read-buffer-limit: refused=0", refused[0]) << "the read buffer was refused";
            const bool fileOutput = output == toFile;
            const std::wstring total = kTotalText + (fileOutput ? L"1200" : L"200");
            if (fileOutput) {
                EXPECT_EQ(1u, polite.Lines(L"box: ").size());
                EXPECT_EQ(1u, polite.Lines(L"box: text=\"" + kSuccessText + L"\"").size());
                ASSERT_GT(politeFile.size(), 2 * total.size());
                EXPECT_EQ(Utf16(total), politeFile.substr(politeFile.size() - 2 * total.size()));
            } else {
                EXPECT_TRUE(polite.Lines(L"box: ").empty());
                const std::vector<std::wstring> pane = polite.Lines(L"pane: ");
                ASSERT_EQ(1u, pane.size());
                const std::wstring end = AsJournaled(total);
                EXPECT_EQ(end, pane[0].substr(pane[0].size() - std::min(pane[0].size(), end.size())));
            }
            DeleteFileW(temp.Path(L"out.txt").c_str());
            const HostRun busy = RunHost(output + strip + L" --busy-host");
            EXPECT_EQ(0u, busy.exitCode);
            EXPECT_TRUE(politeFile == temp.Read(L"out.txt")) << "the files differ";
            EXPECT_TRUE(polite.Lines(L"pane: ") == busy.Lines(L"pane: ")) << "the panes differ";
            EXPECT_EQ(polite.Lines(L"box: "), busy.Lines(L"box: "));
        }
    }
}

TEST_F(StandIn, OkWithNoDictionaryKeepsTheDialogOpen)
{
    const HostRun run = RunHost(L"--empty --file " + temp.Quoted(L"out.txt"));
    const std::vector<std::wstring> boxes = run.Lines(L"box: ");
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(0u, boxes[0].find(L"box: text=\"" + kNoDictionaryText + L"\" caption=\""))
        << "the platform's caption";
    EXPECT_NE(std::wstring::npos, boxes[0].find(L"\" icon=warning owner=dialog"));
    EXPECT_EQ(std::vector<std::wstring>{L"dialog: still open after OK"}, run.Lines(L"dialog: still"));
    EXPECT_EQ("(missing)", temp.Read(L"out.txt"));
    EXPECT_EQ(1u, run.exitCode) << "the export did not happen as asked";
}

// The screenshot shows the dialog as the driver left it: the file name it typed and the check box
// it ticked. A shot taken before the controls showed their new state would look the same for
// every choice.
TEST_F(StandIn, TheScreenshotShowsWhatTheDriverSet)
{
    struct Case {
        const wchar_t* options;
        const wchar_t* png;
    };
    const Case cases[] = {{L"--file a.txt", L"plain.png"},
                          {L"--file a.txt --strip-tags", L"ticked.png"},
                          {L"--file another.txt", L"renamed.png"}};
    std::vector<std::string> shots;
    for (const Case& c : cases) {
        const HostRun run =
            RunHost(DictX() + L" --cancel " + c.options + L" --screenshot " + temp.Quoted(c.png));
        EXPECT_EQ(0u, run.exitCode) << c.options;
        shots.push_back(temp.Read(c.png));
        EXPECT_EQ(0u, shots.back().find("\x89PNG")) << c.options;
    }
    EXPECT_NE(shots[0], shots[1]) << "the tick shows";
    EXPECT_NE(shots[0], shots[2]) << "the typed name shows";
}

}  // namespace
