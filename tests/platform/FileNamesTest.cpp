// File names as bytes: names that are not UTF-8 survive the round trip through QString that Qt's
// file classes make, read as GB18030 for the eye, and the import starts at the user's card
// folder, never at the root.
#include "platform/FileNames.h"
#include "platform/CardLocation.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextCodec>

#include <gtest/gtest.h>

namespace {

struct NameCase {
    QByteArray bytes;
    const char* readable;  // UTF-8
};

const NameCase kNames[] = {
    {"H264_20261201_083000_N0_01.264", "H264_20261201_083000_N0_01.264"},
    {"20261202_\xBE\xA9"
     "A",
     "20261202_\xE4\xBA\xAC"
     "A"},  // GBK 京 -> U+4EAC
    {"\xE4\xBA\xAC"
     "A",
     "\xE4\xBA\xAC"
     "A"},                                       // already UTF-8
    {"bad_\xFF\xFE_end", "bad_\\xFF\\xFE_end"},  // neither UTF-8 nor GB18030
    {"cut_\xE4", "cut_\\xE4"},                   // a UTF-8 start cut off
    {"\xE4\xBA_", "\xE6\xB5\x9C_"},              // ... that GBK reads (U+6D5C)
    {"\xED\xB2\x80", "\\xED\\xB2\\x80"},         // an encoded surrogate is no UTF-8
};

TEST(FileNames, BytesSurviveTheRoundTripAndReadAsGb18030)
{
    useByteExactFileNames();
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        const QString name = QFile::decodeName(c.bytes);
        EXPECT_EQ(QFile::encodeName(name), c.bytes);
        EXPECT_EQ(readableFileName(name), QString::fromUtf8(c.readable));
    }
    // Text that is UTF-8 decodes as UTF-8 always does.
    EXPECT_EQ(QFile::decodeName("caf\xC3\xA9"), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(QFile::decodeName("\xF0\x9F\x9A\x97").size(), 2) << "a character beyond the BMP";
}

TEST(FileNames, StreamDecodingKeepsASequenceCutBetweenChunks)
{
    useByteExactFileNames();
    QTextCodec* codec = QTextCodec::codecForLocale();
    QTextDecoder decoder(codec);
    QString text = decoder.toUnicode("a\xE4\xBA", 3);
    text += decoder.toUnicode("\xAC"
                              "b",
                              2);
    EXPECT_EQ(text,
              QString::fromUtf8("a\xE4\xBA\xAC"
                                "b"));
}

TEST(FileNames, FilesWithSuchNamesOpenThroughQFile)
{
    useByteExactFileNames();
    QTemporaryDir dir;
    const QString folder = dir.path() + '/' +
        QFile::decodeName("20261202_\xBE\xA9"
                          "A");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/H264_20261202_083000_N0_01.264"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    const QStringList listed = QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(QFile::encodeName(listed.first()),
              QByteArray("20261202_\xBE\xA9"
                         "A"));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + '/' + listed.first() + "/H264_20261202_083000_N0_01.264"));
}

TEST(CardLocation, StartsAtTheCardFolderOrHomeNeverAtTheRoot)
{
    const QString folder = defaultCardFolder();
    EXPECT_NE(QDir::cleanPath(folder), QDir::rootPath());
    EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    const QString user = qEnvironmentVariable("USER");
    const bool userMedia = !user.isEmpty() && QFileInfo(QStringLiteral("/media/") + user).isDir();
    const bool anyMedia = QFileInfo(QStringLiteral("/media")).isDir() ||
        QFileInfo(QStringLiteral("/run/media/") + user).isDir();
    if (userMedia) {
        EXPECT_EQ(folder, QStringLiteral("/media/") + user);
    } else if (!anyMedia) {
        EXPECT_EQ(folder, QDir::homePath());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return testsupport::runTests(argc, argv, {testsupport::Toolkit::Core});
}
