// The settings file is the user's as much as ours: what QSettings wrote (an earlier Tonewick)
// reads the same here, what is written here reads the same in QSettings, and a change touches
// its own line alone.
#include "platform/IniText.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tw;

namespace {

// Both directions of the round trip use this list, and a value's index is its key's number: index
// 12, the line break and control character, is read as key12. Add new samples at the end, or that
// lookup moves to another value.
const QList<QVariant> &sampleValues()
{
    // The strings hold what the format treats specially: outer blanks, separators, quotes,
    // backslashes and a leading @. The control character is followed by the digit 7 because hex
    // escapes run on: written plainly as \x1 and then 7, it would be read back as the single
    // character 0x17. The literal is split in two for the same reason.
    static const QList<QVariant> values = {
        QVariant(true),
        QVariant(false),
        QVariant(8765),
        QVariant(qint64(-5)),
        QVariant(-15.5),
        QVariant(-20.0),
        QVariant(0.1),
        QVariant(QStringLiteral("192.168.1.20")),
        QVariant(QStringLiteral(" amp.local ")),
        QVariant(QStringLiteral("a,b;c=d")),
        QVariant(QStringLiteral("quote \" and back\\slash")),
        QVariant(QStringLiteral("@at the start")),
        QVariant(QStringLiteral("line\nbreak\tand\x01" "7 control")),
        QVariant(QStringLiteral("Wohnzimmer – Küche 🎵")),
        QVariant(QString()),
    };
    return values;
}

// Values are compared as text because the file keeps no number or bool types: 8765 comes back as
// the string "8765".
QString textOf(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool ? (value.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                                             : value.toString();
}

} // namespace

TEST(IniText, ReadsWhatQSettingsWrote)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qt.conf"));
    {
        // The inner block matters: QSettings writes pending changes when it is destroyed, so the
        // file is complete only after the closing brace.
        QSettings qt(path, QSettings::IniFormat);
        for (qsizetype i = 0; i < sampleValues().size(); ++i)
            qt.setValue(QStringLiteral("key%1").arg(i), sampleValues().at(i));
        qt.setValue(QStringLiteral("Group/inner"), QStringLiteral("deep"));
        qt.setValue(QStringLiteral("list"), QStringList{QStringLiteral("one"), QStringLiteral("two")});
        // An invalid QVariant is still stored under its key, which makes "gone" present but
        // without a valid value. The checks at the end keep that apart from "absent", a key that
        // was never written.
        qt.setValue(QStringLiteral("gone"), QVariant());
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const IniText text(file.readAll());
    for (qsizetype i = 0; i < sampleValues().size(); ++i)
        EXPECT_EQ(text.value(QStringLiteral("key%1").arg(i)).toString(), textOf(sampleValues().at(i))) << i;
    EXPECT_EQ(text.value(QStringLiteral("Group/inner")).toString(), QStringLiteral("deep"));
    EXPECT_EQ(text.value(QStringLiteral("list")).toStringList(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_TRUE(text.contains(QStringLiteral("gone")));
    EXPECT_FALSE(text.value(QStringLiteral("gone")).isValid());
    EXPECT_FALSE(text.contains(QStringLiteral("absent")));
}

TEST(IniText, WritesWhatQSettingsReads)
{
    // The text starts with only a [Group] section, so the new top-level keys must not simply be
    // appended: below [Group] they would read back as Group/key0 and so on.
    IniText text("; written by hand\n[Group]\ninner=deep\n");
    for (qsizetype i = 0; i < sampleValues().size(); ++i)
        text.setValue(QStringLiteral("key%1").arg(i), sampleValues().at(i));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ours.conf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.text());
    // Closing flushes the buffered bytes to disk before QSettings opens the same path.
    file.close();

    QSettings qt(path, QSettings::IniFormat);
    // QSettings reports a format error for lines it cannot parse, so this also catches bad output
    // that the value checks below might miss.
    EXPECT_EQ(qt.status(), QSettings::NoError);
    for (qsizetype i = 0; i < sampleValues().size(); ++i)
        EXPECT_EQ(qt.value(QStringLiteral("key%1").arg(i)).toString(), textOf(sampleValues().at(i))) << i;
    EXPECT_EQ(qt.value(QStringLiteral("Group/inner")).toString(), QStringLiteral("deep"));
    // Our own reader has to take back our own output too, checked on the sample with a line break,
    // a tab and a control character.
    EXPECT_EQ(IniText(text.text()).value(QStringLiteral("key12")).toString(), textOf(sampleValues().at(12)));
}

// Comments, other sections, unknown keys and their spelling stay as they were; a new key joins
// the top-level section, a changed one keeps its line, a removed one loses only its own.
TEST(IniText, AChangeEditsItsOwnLineOnly)
{
    struct Case {
        const char *before;
        const char *after;
    };
    // Each row is the file before and after maxVolumeDB is set to -25. Lines ahead of the first
    // header count as top level, so in the third row the new key lands above [Other] and no
    // [General] is added. With neither such lines nor a [General], the section is put in front,
    // followed by a blank line. A maxVolumeDB under [Other] is a different key and keeps its -30.
    const Case cases[] = {
        {"", "[General]\nmaxVolumeDB=-25\n"},
        {"[General]\n; mine\nreceiverHost = amp.local\nmaxVolumeDB=-30\n\n[Other]\nx=1\n",
         "[General]\n; mine\nreceiverHost = amp.local\nmaxVolumeDB=-25\n\n[Other]\nx=1\n"},
        {"receiverHost=amp.local\n[Other]\nx=1\n", "receiverHost=amp.local\nmaxVolumeDB=-25\n[Other]\nx=1\n"},
        {"[Other]\nx=1\n", "[General]\nmaxVolumeDB=-25\n\n[Other]\nx=1\n"},
        {"[Other]\nmaxVolumeDB=-30\n[General]\napiPort=1\n",
         "[Other]\nmaxVolumeDB=-30\n[General]\napiPort=1\nmaxVolumeDB=-25\n"},
        // A file written on Windows keeps its line ends (and its byte order mark), in a changed
        // line and a new one alike.
        {"\xEF\xBB\xBF[General]\r\nmaxVolumeDB=-30\r\n[Other]\r\nx=1\r\n",
         "\xEF\xBB\xBF[General]\r\nmaxVolumeDB=-25\r\n[Other]\r\nx=1\r\n"},
        {"[General]\r\nreceiverHost=amp.local\r\n", "[General]\r\nreceiverHost=amp.local\r\nmaxVolumeDB=-25\r\n"},
        {"[Other]\r\nx=1\r\n", "[General]\r\nmaxVolumeDB=-25\r\n\r\n[Other]\r\nx=1\r\n"},
    };
    for (const Case &c : cases) {
        IniText text(c.before);
        // The double -25.0 is written as -25, without a decimal part.
        text.setValue(QStringLiteral("maxVolumeDB"), -25.0);
        EXPECT_EQ(text.text(), QByteArray(c.after)) << c.before;
        // The removal works on the text as just changed, so it also covers a key that setValue
        // added itself.
        text.remove(QStringLiteral("maxVolumeDB"));
        EXPECT_FALSE(text.contains(QStringLiteral("maxVolumeDB"))) << c.before;
        // The expected value comes from the row's own text: only the fifth row has a key starting
        // with max directly below [Other], and there it must survive the removal of the top-level
        // key. A new row with that key further down its section would need another way to say so.
        EXPECT_EQ(text.value(QStringLiteral("Other/maxVolumeDB")).isValid(), QByteArray(c.before).contains("[Other]\nmax"));
    }
}
