// SPDX-License-Identifier: GPL-3.0-or-later
// The log memo keeps bytes: what is saved and loaded comes back exactly.
#include "platform/Cp932.h"
#include "platform/LogMemo.h"
#include "tests/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace zelt;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeAll(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

TEST(LogMemo, IrregularRecordBytesSurviveSaveAndLoad)
{
    QTemporaryDir dir;
    LogMemo memo;
    memo.addLine(QStringLiteral("Start Year=2024 @1G=10"));
    memo.addLine(QStringLiteral("//↓Irregular Record //"));
    const QByteArray irregular("\x81" "024/05/19 11:12:13.450,  1, -2,  3, 25.3", 40);
    memo.addLine(irregular);
    memo.addLine(QByteArray("\x81", 1));  // a lone lead byte with nothing after it

    const QString path = dir.filePath(QStringLiteral("rec.csv"));
    memo.saveToFile(path);
    const QByteArray expected = QByteArray("Start Year=2024 @1G=10\r\n") + "//\x81\xABIrregular Record //\r\n" +
                                irregular + "\r\n" + QByteArray("\x81\r\n", 3);
    EXPECT_EQ(readAll(path), expected);  // CP932, CR LF after every line, no byte-order mark

    LogMemo back;
    back.loadFromFile(path);
    ASSERT_EQ(back.count(), 4);
    EXPECT_EQ(back.lines(), memo.lines());
    EXPECT_EQ(back.lineText(1), QStringLiteral("//↓Irregular Record //"));
}

TEST(LogMemo, LinesEndAtCrLfOrBoth)
{
    struct Case {
        QByteArray content;
        std::vector<QByteArray> lines;
    };
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},  // LF then CR: two line ends
        {"", {}},
        {"\r\n", {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitLines(c.content), c.lines) << c.content.toStdString();
}

TEST(LogMemo, UnwritableFileRaisesAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    LogMemo memo;
    memo.addLine(QByteArray("new"));
    EXPECT_THROW(memo.saveToFile(dir.filePath(QStringLiteral("missing/dir/x.csv"))), FileError);

    // A name that is taken by a folder cannot be written, whatever the rights.
    const QString taken = dir.filePath(QStringLiteral("taken.csv"));
    ASSERT_TRUE(QDir().mkdir(taken));
    writeAll(taken + QStringLiteral("/inside.txt"), "old\r\n");
    try {
        memo.saveToFile(taken);
        ADD_FAILURE() << "no error for a folder";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("taken.csv"), std::string::npos) << e.what();
    }
    EXPECT_EQ(readAll(taken + QStringLiteral("/inside.txt")), QByteArray("old\r\n"));
}

TEST(LogMemo, MissingFileRaisesAndKeepsTheLines)
{
    LogMemo memo;
    memo.addLine(QByteArray("kept"));
    EXPECT_THROW(memo.loadFromFile(QStringLiteral("/nonexistent/zelt.csv")), FileError);
    ASSERT_EQ(memo.count(), 1);
    EXPECT_EQ(memo.line(0), QByteArray("kept"));
}

TEST(LogMemo, ManyAppendsReachTheViewInOneAnnouncement)
{
    LogMemo memo;
    int inserts = 0;
    QObject::connect(memo.byteModel(), &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
    for (int i = 0; i < 72000; ++i)
        memo.addLine(QByteArray::number(i));
    EXPECT_EQ(memo.count(), 72000);            // the data is there at once
    EXPECT_EQ(memo.byteModel()->rowCount(), 0);    // the view hears of it once
    QCoreApplication::processEvents();
    EXPECT_EQ(memo.byteModel()->rowCount(), 72000);
    EXPECT_EQ(inserts, 1);
    EXPECT_EQ(memo.byteModel()->data(memo.byteModel()->index(71999, 0), Qt::DisplayRole).toString(), QStringLiteral("71999"));
    memo.clear();
    EXPECT_EQ(memo.byteModel()->rowCount(), 0);
}

// A memo beside what its window shows (the main window's firmware memo in
// the compact view) shows its lines as any memo does once the window is
// widened over it: the first line at the top, a scroll range over all of
// them; a memo that was following the newest line shows the newest.
TEST(LogMemo, MemoOutOfViewShowsItsLinesWhenItComesIntoView)
{
    for (const bool appendedOutOfView : {false, true}) {
        SCOPED_TRACE(appendedOutOfView ? "lines appended while out of view" : "lines set before the window showed");
        QWidget window;
        window.resize(200, 200);
        auto* memo = new LogMemo(&window);
        memo->setGeometry(260, 10, 180, 120);  // beyond the window's right edge
        std::vector<QByteArray> lines;
        for (int i = 0; i < 3000; ++i)
            lines.push_back("line " + QByteArray::number(i));
        if (!appendedOutOfView)
            memo->setLines(lines);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, zelt::test::deadline(30000)));
        if (appendedOutOfView) {
            for (const QByteArray& line : lines)
                memo->addLine(line);
            ASSERT_TRUE(zelt::test::waitForCondition([&] { return memo->byteModel()->rowCount() == 3000; },
                                                     30000));
        }
        window.resize(460, 200);
        ASSERT_TRUE(zelt::test::waitForCondition([&] { return memo->indexAt(QPoint(2, 2)).isValid(); },
                                                 30000));
        EXPECT_GT(memo->verticalScrollBar()->maximum(), 0);
        const QModelIndex top = memo->indexAt(QPoint(2, 2));
        if (appendedOutOfView) {
            const QRect newest = memo->visualRect(memo->byteModel()->index(2999, 0));
            EXPECT_TRUE(memo->viewport()->rect().contains(newest)) << "the newest line is not in view";
        } else {
            EXPECT_EQ(top.row(), 0);
            EXPECT_EQ(top.data().toString(), QStringLiteral("line 0"));
        }
    }
}

TEST(Cp932, JapaneseTextsEncodeAsShiftJis)
{
    EXPECT_EQ(toCp932(QStringLiteral("↓")), QByteArray("\x81\xAB"));
    EXPECT_EQ(toCp932(QStringLiteral("時間不整合")), QByteArray("\x8E\x9E\x8A\xD4\x95\x73\x90\xAE\x8D\x87"));
    EXPECT_EQ(fromCp932(toCp932(QStringLiteral("データ数不具合 ℃ ～"))), QStringLiteral("データ数不具合 ℃ ～"));
    EXPECT_EQ(toCp932(QStringLiteral("a\u20ACb")), QByteArray("a?b"));  // not in CP932
    // Invalid bytes decode to a replacement character and decoding goes on.
    EXPECT_EQ(fromCp932(QByteArray("\x81", 1)), QString(QChar(0xFFFD)));
    EXPECT_EQ(fromCp932(QByteArray("\x81" "024", 4)), QString(QChar(0xFFFD)) + QStringLiteral("024"));
}

}  // namespace

#include "platform/ByteLines.h"

namespace {

TEST(ByteLines, KeepsEveryLineExactlyShortAndLong)
{
    ByteLines lines;
    std::vector<QByteArray> expected;
    // Many short lines fill several blocks; long lines get their own.
    for (int i = 0; i < 20000; ++i) {
        QByteArray line = QByteArray::number(i) + QByteArray(i % 37, 'x');
        if (i % 5000 == 1)
            line = QByteArray(70000 + i, static_cast<char>('a' + i % 26));  // longer than a block
        if (i % 7000 == 3)
            line = QByteArray(20000, 'L');  // long, yet shorter than a block
        if (i % 9000 == 5)
            line.clear();
        lines.append(line);
        expected.push_back(line);
    }
    lines.append(QByteArray("\x81\x00\xFF", 3));
    expected.push_back(QByteArray("\x81\x00\xFF", 3));
    ASSERT_EQ(lines.size(), static_cast<int>(expected.size()));
    EXPECT_EQ(lines.toVector(), expected);
    EXPECT_EQ(lines.at(-1), QByteArray());
    EXPECT_EQ(lines.at(lines.size()), QByteArray());

    lines.set(2, "changed");
    lines.set(lines.size() + 2, "after a gap");
    EXPECT_EQ(lines.at(2), QByteArray("changed"));
    EXPECT_EQ(lines.at(lines.size() - 2), QByteArray());
    EXPECT_EQ(lines.back(), QByteArray("after a gap"));
    EXPECT_EQ(ByteLines::fromVector(lines.toVector()), lines);

    // A copy keeps its lines whatever happens to the list after it.
    ByteLines copy = lines;
    const std::vector<QByteArray> copied = copy.toVector();
    lines.append("one more");
    lines.set(0, "first changed");
    lines.truncate(10);
    EXPECT_EQ(copy.toVector(), copied);
    copy.append("the copy's own");
    EXPECT_EQ(lines.size(), 10);
    EXPECT_EQ(copy.back(), QByteArray("the copy's own"));
    lines.clear();
    EXPECT_TRUE(lines.empty());

    // Empty lines are lines (empty, not null) and take no block.
    ByteLines empties;
    for (int i = 0; i < 1000; ++i)
        empties.append(QByteArrayView());
    EXPECT_LE(empties.allocatedBytes(), 1024 * 8);  // the index alone
    empties.append("after");
    ASSERT_EQ(empties.size(), 1001);
    EXPECT_FALSE(empties.at(500).isNull());
    EXPECT_TRUE(empties.at(500).isEmpty());
    EXPECT_EQ(empties.back(), QByteArray("after"));
}

// Lines of text that outlives the list are not copied: each line is read
// where the text holds it, across more than a block's width of text, among
// lines of the list's own and in copies of the list; changing a line leaves
// the text as it was.
TEST(ByteLines, UncopiedLinesAreReadWhereTheTextHoldsThem)
{
    QByteArray text;
    std::vector<std::pair<qsizetype, qsizetype>> pieces;  // (start, length)
    for (int i = 0; i < 9000; ++i) {
        const QByteArray line = ":10" + QByteArray::number(i * 16, 16).rightJustified(4, '0') + QByteArray(i % 23, 'F');
        pieces.emplace_back(text.size(), line.size());
        text += line + "\r\n";
    }
    ASSERT_GT(text.size(), 2 * 64 * 1024);  // several blocks' worth
    const QByteArray before = text;

    ByteLines lines;
    std::vector<QByteArray> expected;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const QByteArrayView line(text.constData() + pieces[i].first, pieces[i].second);
        if (i == 4000) {  // one of the list's own between them
            lines.append("own");
            expected.emplace_back("own");
        }
        lines.appendUncopied(line);
        expected.push_back(line.toByteArray());
    }
    lines.appendUncopied(QByteArrayView());
    expected.emplace_back();
    ASSERT_EQ(lines.toVector(), expected);
    for (int i : {0, 1, 3999, 4001, 8000, 9000}) {
        const std::size_t piece = static_cast<std::size_t>(i > 4000 ? i - 1 : i);
        EXPECT_EQ(lines.view(i).data(), text.constData() + pieces[piece].first) << "line " << i << " was copied";
    }
    // The text is not the list's memory.
    EXPECT_LT(lines.allocatedBytes(), 64 * 1024 + qint64(expected.size()) * 16);

    const ByteLines copy = lines;
    lines.set(1, "changed");
    EXPECT_EQ(lines.at(1), QByteArray("changed"));
    EXPECT_EQ(copy.toVector(), expected);
    EXPECT_EQ(text, before);
}

TEST(ByteLines, SplitterJoinsLinesAcrossChunks)
{
    const QByteArray content("one\r\ntwo\rthree\nfour\r\n\r\nlast");
    const std::vector<QByteArray> expected{"one", "two", "three", "four", "", "last"};
    // Every way of cutting the text in two, and byte by byte.
    for (int cut = 0; cut <= content.size(); ++cut) {
        ByteLines lines;
        LineSplitter splitter(lines);
        splitter.feed(QByteArrayView(content).first(cut));
        splitter.feed(QByteArrayView(content).sliced(cut));
        splitter.finish();
        EXPECT_EQ(lines.toVector(), expected) << "cut at " << cut;
    }
    ByteLines bytewise;
    LineSplitter splitter(bytewise);
    for (char c : content)
        splitter.feed(QByteArrayView(&c, 1));
    splitter.finish();
    EXPECT_EQ(bytewise.toVector(), expected);
}

}  // namespace
