/*
 * Exercises ImageList through data-driven rows. wrap brings a position one step outside the list
 * back in. next and previous skip at most one empty entry and return no value past either end.
 * removeAt keeps the position on the shown entry, a list never holds more than 32768 paths, and
 * removeAt and replaceAt ignore indexes outside the list. Each row builds its own list, so no
 * state passes between rows.
 */
#include <QtTest>

#include "app/ImageList.h"

using namespace lorvane;

class ImageListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aPositionOneOutsideTheListWraps_data();
    void aPositionOneOutsideTheListWraps();
    void nextAndPreviousStepOverOneEmptyEntry_data();
    void nextAndPreviousStepOverOneEmptyEntry();
    void removalKeepsThePositionOnItsEntry_data();
    void removalKeepsThePositionOnItsEntry();
    void aListNeverOutgrowsASixteenBitPosition_data();
    void aListNeverOutgrowsASixteenBitPosition();
    void replaceAndRemoveOutsideTheListChangeNothing();
};

void ImageListTest::aPositionOneOutsideTheListWraps_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expected");
    QTest::newRow("one past the end") << 3 << 0;
    QTest::newRow("one before the start") << -1 << 2;
    QTest::newRow("inside") << 1 << 1;
    // For three entries only 3 and -1 wrap, to 0 and 2; 4 is two steps out and comes back
    // unchanged.
    QTest::newRow("two past is the caller's error, kept") << 4 << 4;
}

void ImageListTest::aPositionOneOutsideTheListWraps() {
    QFETCH(int, position);
    QFETCH(int, expected);
    QCOMPARE(ImageList(QStringList{"a", "b", "c"}).wrap(position), expected);
}

void ImageListTest::nextAndPreviousStepOverOneEmptyEntry_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<int>("current");
    // next() and previous() return an optional; the test maps no value to this sentinel so that
    // rows can hold plain ints.
    QTest::addColumn<int>("next");  // -100: none
    QTest::addColumn<int>("previous");
    const int none = -100;
    QTest::newRow("middle") << QStringList{"a", "b", "c"} << 1 << 2 << 0;
    QTest::newRow("last has no next") << QStringList{"a", "b", "c"} << 2 << none << 1;
    QTest::newRow("first has no previous") << QStringList{"a", "b", "c"} << 0 << 1 << none;
    QTest::newRow("one image") << QStringList{"a"} << 0 << none << none;
    QTest::newRow("empty list") << QStringList{} << 0 << none << none;
    QTest::newRow("empty entry skipped") << QStringList{"a", "", "c"} << 0 << 2 << none;
    QTest::newRow("empty entry skipped backwards") << QStringList{"a", "", "c"} << 2 << none << 0;
    // From 0, next skips the empty entry at 1 and lands on 2, even though that entry is empty as
    // well.
    QTest::newRow("only one empty entry skipped")
        << QStringList{"a", "", "", "d"} << 0 << 2 << none;
    // Next from 1 skips the empty entry at 2 and returns 3, a position outside the list.
    QTest::newRow("empty last entry steps one past the end")
        << QStringList{"a", "b", ""} << 1 << 3 << 0;
    QTest::newRow("a position before the list goes nowhere")
        << QStringList{"a", "b"} << -2 << none << none;
}

void ImageListTest::nextAndPreviousStepOverOneEmptyEntry() {
    QFETCH(QStringList, paths);
    QFETCH(int, current);
    QFETCH(int, next);
    QFETCH(int, previous);
    const ImageList list(paths, current);
    QCOMPARE(list.next().value_or(-100), next);
    QCOMPARE(list.previous().value_or(-100), previous);
}

void ImageListTest::removalKeepsThePositionOnItsEntry_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QStringList>("expectedPaths");
    QTest::addColumn<int>("expectedPosition");
    const QStringList abc{"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"};
    QTest::newRow("the shown entry: the next takes its place")
        << abc << 1 << 1 << QStringList{"/p/a.jpg", "/p/c.jpg"} << 1;
    // Removing the last entry while it is shown brings the position back to 0, the first entry.
    QTest::newRow("the shown last entry: the first follows")
        << abc << 2 << 2 << QStringList{"/p/a.jpg", "/p/b.jpg"} << 0;
    QTest::newRow("the only entry") << QStringList{"/p/a.jpg"} << 0 << 0 << QStringList{} << 0;
    // Removing an entry before the shown one moves the position down by one, from 2 to 1, so it
    // still points at c.
    QTest::newRow("an entry before the shown one")
        << abc << 2 << 0 << QStringList{"/p/b.jpg", "/p/c.jpg"} << 1;
    QTest::newRow("an entry after the shown one")
        << abc << 0 << 2 << QStringList{"/p/a.jpg", "/p/b.jpg"} << 0;
}

void ImageListTest::removalKeepsThePositionOnItsEntry() {
    QFETCH(QStringList, paths);
    QFETCH(int, position);
    QFETCH(int, removed);
    QFETCH(QStringList, expectedPaths);
    QFETCH(int, expectedPosition);
    const QString shown = paths.at(position);
    ImageList list(paths, position);
    list.removeAt(removed);
    QCOMPARE(list.paths(), expectedPaths);
    QCOMPARE(list.position(), expectedPosition);
    // When the shown entry itself goes, a different path becomes current, so only the other rows
    // check it.
    if (removed != position)
        QCOMPARE(list.current(), shown);
}

void ImageListTest::aListNeverOutgrowsASixteenBitPosition_data() {
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("kept");
    QTest::addColumn<bool>("appended");
    QTest::newRow("room for one more") << 32767 << 32767 << true;
    // 32768 entries use positions 0 to 32767, the largest signed 16-bit value, so append is
    // refused.
    QTest::newRow("full") << 32768 << 32768 << false;
    QTest::newRow("longer lists are cut") << 40000 << 32768 << false;
}

void ImageListTest::aListNeverOutgrowsASixteenBitPosition() {
    QFETCH(int, given);
    QFETCH(int, kept);
    QFETCH(bool, appended);
    QStringList paths;
    for (int i = 0; i < given; ++i)
        paths.append(QStringLiteral("/p/%1.jpg").arg(i));
    ImageList list(paths);
    QCOMPARE(list.count(), kept);
    QCOMPARE(list.append(QStringLiteral("/p/new.jpg")), appended);
    QCOMPARE(list.count(), appended ? kept + 1 : kept);
    // Holds in every row: the last position never exceeds kMaxImageListPosition.
    QVERIFY(list.count() - 1 <= kMaxImageListPosition);
}

void ImageListTest::replaceAndRemoveOutsideTheListChangeNothing() {
    const ImageList before(QStringList{"/p/a.jpg", "/p/b.jpg"}, 1);
    ImageList list = before;
    // Unlike wrap, removeAt and replaceAt do not bring 2 or -1 into a two-entry list; the list and
    // its position stay equal to before.
    list.removeAt(2);
    list.removeAt(-1);
    list.replaceAt(2, QStringLiteral("/p/x.jpg"));
    QCOMPARE(list, before);
    list.replaceAt(1, QStringLiteral("/p/renamed.jpg"));
    QCOMPARE(list.current(), QStringLiteral("/p/renamed.jpg"));
}

QTEST_GUILESS_MAIN(ImageListTest)
#include "tst_image_list.moc"
