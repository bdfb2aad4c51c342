// SPDX-License-Identifier: GPL-3.0-or-later
// Saving the log memo as a CSV file (保存) and reading such a file back
// (FILE): the file name rules, the dialogs' settings, cancels, files that
// cannot be written or read, line ends, and byte-exact round trips of the
// recording fixtures.
#include "tests/data/DataTool.h"

#include "data/Download.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace zelt;
using namespace zelt::test;

namespace {

// The memo every CsvTool starts with: a header, the column line and one decoded record; a save of
// it must give exactly these three lines, each followed by CR LF.
const std::vector<QByteArray> kSomeLines = {
    "Start Year=2024 @1G=10",
    "date time,x(G),y(G),z(G),temperature(C)",
    "2024/06/24 09:00:00.000,  2, -1,  3, 21.3",
};

// The ready tool with that memo, the data set name "02042" and a temporary folder whose path holds
// no point. The tests check that a save leaves the name alone while an open replaces it.
struct CsvTool : ReadyTool {
    PlainTempDir dir;
    CsvTool()
    {
        f->Memo1->setLines(kSomeLines);
        f->currentFileName = QStringLiteral("02042");
    }
    // Lists what is in the temporary folder, without "." and "..". The tests use it to show that a
    // cancelled or failed save created nothing.
    QStringList files() const { return QDir(dir.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }
    // The answer is queued before the click because the scripted save dialog takes it during the
    // click; std::nullopt plays a cancel.
    void save(const std::optional<QString>& answer)
    {
        dialogs.files.push_back(answer);
        f->Button6->click();
    }
    // The same for the file button, which reads a file into the memo.
    void open(const std::optional<QString>& answer)
    {
        dialogs.files.push_back(answer);
        f->Button11->click();
    }
};

// ---------------------------------------------------------------------------
// Save.

struct SaveNameCase {
    const char* name;
    // Joined to the temporary folder through PlainTempDir::path, so any point in the full path
    // comes from this text alone.
    const char* chosen;   // relative to the temporary folder
    const char* written;  // the file that must appear
};
// Lets gtest show a failing case by its name instead of its bytes.
void PrintTo(const SaveNameCase& c, std::ostream* os) { *os << c.name; }

class SaveName : public ::testing::TestWithParam<SaveNameCase> {};

// The rule is checked on the whole path. "plain/rec" becomes "plain/rec.csv", while "my.data/rec"
// has a point only in its folder name and is written as chosen.
TEST_P(SaveName, CsvIsAddedOnlyWhenThePathHasNoPointAtAll)
{
    const SaveNameCase& c = GetParam();
    CsvTool t;
    ASSERT_TRUE(t.dir.usable()) << t.dir.dir.path().toStdString();
    // The folders must exist beforehand; the unwritable-path test below shows that a save into a
    // missing folder fails.
    ASSERT_TRUE(QDir(t.dir.dir.path()).mkpath(QStringLiteral("my.data")));
    ASSERT_TRUE(QDir(t.dir.dir.path()).mkpath(QStringLiteral("plain")));

    t.save(t.dir.path(QString::fromLatin1(c.chosen)));

    EXPECT_TRUE(t.dialogs.messages.isEmpty()) << t.dialogs.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(fileBytes(t.dir.path(QString::fromLatin1(c.written))), withCrLf(kSomeLines));
    // When ".csv" was added, no file of the bare chosen name may appear. When the name was kept,
    // no extra ".csv" copy may appear.
    if (QString::fromLatin1(c.written) != QString::fromLatin1(c.chosen))
        EXPECT_FALSE(QFile::exists(t.dir.path(QString::fromLatin1(c.chosen))));
    else
        EXPECT_FALSE(QFile::exists(t.dir.path(QString::fromLatin1(c.chosen) + QStringLiteral(".csv"))));

    // The save dialog proposes "ZELT" + the logger ID and confirms overwrites.
    ASSERT_EQ(t.dialogs.fileRequests.size(), 1u);
    const FileRequest& asked = t.dialogs.fileRequests[0];
    // "ZELT" plus the logger ID "042" that ReadyTool put in Label18.
    EXPECT_EQ(asked.fileName, QStringLiteral("ZELT042"));
    EXPECT_EQ(asked.filter, QStringLiteral("CSV files (*.csv)|*.CSV"));
    EXPECT_TRUE(asked.confirmOverwrite);
    // Saving never renames the data set.
    EXPECT_EQ(t.f->currentFileName, QStringLiteral("02042"));
    EXPECT_EQ(t.memo(), kSomeLines);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SaveName,
    ::testing::Values(SaveNameCase{"NoPoint", "plain/rec", "plain/rec.csv"},
                      SaveNameCase{"PointInTheFolderOnly", "my.data/rec", "my.data/rec"},
                      SaveNameCase{"NameWithExtension", "plain/rec.txt", "plain/rec.txt"},
                      SaveNameCase{"UpperCaseExtension", "plain/rec.CSV", "plain/rec.CSV"},
                      SaveNameCase{"TrailingPoint", "plain/rec.", "plain/rec."}),
    [](const ::testing::TestParamInfo<SaveNameCase>& info) { return std::string(info.param.name); });

// The expected file is shorter than the 5000 bytes already there, so an exact comparison also
// proves the old file was cut and no tail of 'x' was left behind.
TEST(Save, WritesCp932WithoutBomAndReplacesAnOlderFile)
{
    CsvTool t;
    ASSERT_TRUE(t.dir.usable());
    t.f->Memo1->addLine(QStringLiteral("時間不整合"));
    const QString path = t.dir.path(QStringLiteral("rec.csv"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'x'));
    }
    t.save(path);
    std::vector<QByteArray> lines = kSomeLines;
    // The CP932 bytes expected for the line added above, with no byte-order mark in front of the
    // file.
    lines.push_back("\x8e\x9e\x8a\xd4\x95\x73\x90\xae\x8d\x87");
    EXPECT_EQ(fileBytes(path), withCrLf(lines));
}

TEST(Save, CancelWritesNothingAndChangesNothing)
{
    CsvTool t;
    ASSERT_TRUE(t.dir.usable());
    // std::nullopt is the cancel. The dialog was still shown once, and no message follows.
    t.save(std::nullopt);
    EXPECT_TRUE(t.files().isEmpty()) << t.files().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(t.dialogs.fileRequests.size(), 1u);
    EXPECT_TRUE(t.dialogs.messages.isEmpty());
    EXPECT_EQ(t.memo(), kSomeLines);
    EXPECT_EQ(t.f->currentFileName, QStringLiteral("02042"));
}

TEST(Save, PathThatCannotBeWrittenShowsTheErrorAndChangesNothingElse)
{
    CsvTool t;
    ASSERT_TRUE(t.dir.usable());
    // A folder named like the target file makes the second path fail.
    ASSERT_TRUE(QDir(t.dir.dir.path()).mkpath(QStringLiteral("taken.csv")));  // a folder in the way
    const QStringList paths = {t.dir.path(QStringLiteral("no-such-folder/rec.csv")),
                               t.dir.path(QStringLiteral("taken.csv"))};
    for (const QString& path : paths) {
        // Cleared on each pass so that each path is held to exactly one message, and that message
        // must name the path.
        t.dialogs.messages.clear();
        t.save(path);
        ASSERT_EQ(t.dialogs.messages.size(), 1) << path.toStdString();
        EXPECT_TRUE(t.dialogs.messages[0].contains(path)) << t.dialogs.messages[0].toStdString();
        EXPECT_EQ(t.memo(), kSomeLines);
        EXPECT_EQ(t.f->currentFileName, QStringLiteral("02042"));
    }
    // After both failures the blocking folder is the only entry; no partial file was left.
    EXPECT_EQ(t.files(), QStringList{QStringLiteral("taken.csv")});
    EXPECT_TRUE(QFileInfo(t.dir.path(QStringLiteral("taken.csv"))).isDir());
}

// ---------------------------------------------------------------------------
// Open.

struct OpenCase {
    const char* name;
    const char* fixture;
    // The memo expected after reading the fixture.
    std::vector<QByteArray> lines;
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OpenFile : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenFile, ReplacesTheMemoWithTheFileLines)
{
    const OpenCase& c = GetParam();
    CsvTool t;
    const QString path = fixturePath(c.fixture);
    t.open(path);
    EXPECT_TRUE(t.dialogs.messages.isEmpty()) << t.dialogs.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(t.memo(), c.lines);
    // Opening sets the data set name to the full path of the file read.
    EXPECT_EQ(t.f->currentFileName, path);

    ASSERT_EQ(t.dialogs.fileRequests.size(), 1u);
    const FileRequest& asked = t.dialogs.fileRequests[0];
    // The open dialog adds "csv" to a name typed without a suffix and accepts only a file that
    // exists.
    EXPECT_EQ(asked.defaultSuffix, QStringLiteral("csv"));
    EXPECT_EQ(asked.filter, QStringLiteral("text|*.csv"));
    EXPECT_TRUE(asked.mustExist);

    // Saved again, every line ends in CR LF whatever the file had.
    ASSERT_TRUE(t.dir.usable());
    // "copy.csv" already ends in ".csv", so the save writes it as named.
    const QString copy = t.dir.path(QStringLiteral("copy.csv"));
    t.save(copy);
    // Whatever line ends the fixture had, the saved copy ends every line in CR LF.
    EXPECT_EQ(fileBytes(copy), withCrLf(c.lines));
}

// The empty third line shows that an empty line is kept as a line and not dropped.
const std::vector<QByteArray> kShortRecording = {
    "Start Year=2024",
    "Date,Xaxis,Yaxis,Zaxis,Temp",
    "",
    "2024/06/24 09:00:00.000,  2, -1,  3, 21.3",
};

// Three fixtures with different line ends must all give the same four lines of kShortRecording.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, OpenFile,
    ::testing::Values(
        OpenCase{"LfOnly", "lf_only.csv", kShortRecording},
        OpenCase{"CrOnly", "cr_only.csv", kShortRecording},
        // CR LF, a lone LF, then a lone CR (LF CR is two line ends), and no
        // line end after the last line.
        OpenCase{"MixedAndUnterminated", "mixed_ends.csv", kShortRecording},
        OpenCase{"OnlineCapture", "online_capture.csv",
                 {"Start Time=2024/06/24 10:15:30", "   2,  -1,  50", "   3,  -1,  49", " 120, -87,  12",
                  "  -4,   0,  51", "End=>2024/06/24 10:15:31"}},
        OpenCase{"IrregularRecording", "irregular.csv",
                 {"Start Year=2024 @1G=10",
                  "date time,x(G),y(G),z(G),temperature(C)",
                  "OK",
                  "xyz",
                  "2024/06/24 09:00:00.000,  2, -1,  3, 21.3",
                  "2024/06/24 09:00:01.000,  1,  0,  3, 21.3",
                  "2024/06/24 09:00:02.000, -2,  1,  2, 21.4",
                  "//\x81\xABIrregular Record //",
                  "\x81" "024/06/24 09:00:01.000,  0,  0,  3, 21.4",
                  "//\x81\xABIrregular Record //",
                  "2024/06/24 09:00:03.000,  1, -1,  4, 21.4",
                  "//Bad Record: 67090G3401FF041500 //",
                  "//\x81\xABIrregular Record //",
                  "\x81" "024/06/24 09:00:03.000,  2, -1,  3, 21.4",
                  "//\x81\xABIrregular Record //",
                  "2024/06/24 09:00:05.000,  0,  0,  3, -1.2"}}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

// The fixture holds 0x81 bytes, and they must survive a read and a write unchanged.
TEST(Open, IrregularRecordingRoundTripsByteForByte)
{
    CsvTool t;
    ASSERT_TRUE(t.dir.usable());
    t.open(fixturePath("irregular.csv"));
    // "again" holds no point, so the save writes "again.csv", which is the file read back below.
    const QString copy = t.dir.path(QStringLiteral("again"));
    t.save(copy);
    EXPECT_TRUE(t.dialogs.messages.isEmpty()) << t.dialogs.messages.join(QLatin1Char('|')).toStdString();
    const QByteArray original = fixtureBytes("irregular.csv");
    ASSERT_FALSE(original.isEmpty());
    EXPECT_EQ(fileBytes(copy + QStringLiteral(".csv")), original);
}

// Cancelling the open keeps the memo and sets the data set name to the dialog's last choice, which
// is empty until a file has been chosen.
TEST(Open, CancelKeepsTheMemoAndTakesTheDialogsLastChoice)
{
    CsvTool t;
    // Never chosen a file: the data set name becomes empty.
    t.open(std::nullopt);
    EXPECT_EQ(t.memo(), kSomeLines);
    EXPECT_EQ(t.f->currentFileName, QString());
    EXPECT_TRUE(t.dialogs.messages.isEmpty());

    // Chosen once, renamed by a download since: cancel gives the last choice.
    const QString chosen = fixturePath("lf_only.csv");
    t.open(chosen);
    // Stands for a download that renamed the data set and replaced the memo since the file was
    // chosen.
    t.f->currentFileName = QStringLiteral("02042");
    t.f->Memo1->setLines(kSomeLines);
    t.open(std::nullopt);
    EXPECT_EQ(t.memo(), kSomeLines);
    EXPECT_EQ(t.f->currentFileName, chosen);
    // The dialog starts at the last choice.
    ASSERT_EQ(t.dialogs.fileRequests.size(), 3u);
    EXPECT_EQ(t.dialogs.fileRequests[2].fileName, chosen);
}

TEST(Open, FileThatCannotBeReadShowsTheErrorAndChangesNothing)
{
    CsvTool t;
    ASSERT_TRUE(t.dir.usable());
    // A folder named like a CSV file is a second path that exists but cannot be read as a file.
    ASSERT_TRUE(QDir(t.dir.dir.path()).mkpath(QStringLiteral("folder.csv")));
    const QStringList paths = {t.dir.path(QStringLiteral("missing.csv")), t.dir.path(QStringLiteral("folder.csv"))};
    for (const QString& path : paths) {
        t.dialogs.messages.clear();
        t.open(path);
        ASSERT_EQ(t.dialogs.messages.size(), 1) << path.toStdString();
        EXPECT_TRUE(t.dialogs.messages[0].contains(path)) << t.dialogs.messages[0].toStdString();
        EXPECT_EQ(t.memo(), kSomeLines);
        EXPECT_EQ(t.f->currentFileName, QStringLiteral("02042"));
        // A failed read leaves the dialog's remembered file name empty, so a later cancel does not
        // take the failed path as the last choice.
        EXPECT_TRUE(t.f->OpenDialog1.fileName.isEmpty());
    }
}

}  // namespace
