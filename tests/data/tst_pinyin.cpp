/*
 * Checks the pinyin helpers against fixed cases. It covers the readings of a single code point,
 * the order that compare and compareUtf8 give two names, and whether keys built once by searchKeys
 * let matches accept what a user types. Most cases are data-driven: each _data slot fills named
 * rows, and the slot of the same name fetches and checks them one row at a time. The last case
 * checks that keys for twelve polyphonic characters stay small while every reading combination can
 * still be typed.
 */
#include "test_support.h"

#include "data/pinyin.h"

#include <QTest>

using namespace velmora;

class TestPinyin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row names one character, the reading that must come first in its list, and readings
    // that must appear somewhere in it. An empty alsoRead checks only the first reading.
    void readingsOfACharacter_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<QStringList>("alsoRead");
        QTest::newRow("长 zhang, also chang") << QStringLiteral("长") << QStringLiteral("zhang") << QStringList{QStringLiteral("chang")};
        QTest::newRow("行 xing, also hang") << QStringLiteral("行") << QStringLiteral("xing") << QStringList{QStringLiteral("hang")};
        QTest::newRow("重 zhong, also chong") << QStringLiteral("重") << QStringLiteral("zhong") << QStringList{QStringLiteral("chong")};
        // The first reading is lv and lu must also be present; the matching rows for 绿茶 further
        // down expect both spellings to be typeable.
        QTest::newRow("绿 lv, also spelt lu") << QStringLiteral("绿") << QStringLiteral("lv") << QStringList{QStringLiteral("lu")};
        // U+F90A is a compatibility ideograph; the row expects it to get a reading, jin, like its
        // unified form, instead of an empty list.
        QTest::newRow("compatibility ideograph reads as its unified one")
            << QString(QChar(0xF90A)) << QStringLiteral("jin") << QStringList();
        // A code point above U+FFFF is held as a surrogate pair in QString, so this row checks
        // that the lookup is given the whole code point.
        QTest::newRow("extension B character") << QString::fromUcs4(U"\U00020001") << QStringLiteral("qi") << QStringList();
    }
    void readingsOfACharacter()
    {
        QFETCH(QString, character);
        QFETCH(QString, preferred);
        QFETCH(QStringList, alsoRead);
        // toUcs4 joins a surrogate pair into one code point, so first() is the whole character
        // even for the extension B row.
        const QStringList r = pinyin::readings(character.toUcs4().first());
        // Checked before first(), which is not allowed on an empty list, so a character with no
        // reading fails here cleanly.
        QVERIFY(!r.isEmpty());
        QCOMPARE(r.first(), preferred);
        // The failure message lists every reading returned, so a missing alternative shows what
        // came back instead.
        for (const QString &s : alsoRead)
            QVERIFY2(r.contains(s), qPrintable(r.join(QLatin1Char(' '))));
    }

    void charactersWithoutReadings()
    {
        // A Latin letter, a digit, a hyphen, the ideographic comma U+3001 and full-width A U+FF21
        // are not Han characters, and each must give an empty list.
        for (const char32_t c : {U'A', U'7', U'-', U'\u3001', U'\uFF21'})
            QCOMPARE(pinyin::readings(c), QStringList());
    }

    // Each row: a sorts before b (and b after a); the same answer on UTF-8 text.
    void order_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        // These rows set the order of kinds of text: punctuation before digits, digits before
        // Latin, Latin before Han; the final row puts other scripts such as Greek after Han.
        QTest::newRow("digits before Latin") << QStringLiteral("5号电池") << QStringLiteral("A4纸");
        QTest::newRow("Latin before Han") << QStringLiteral("A4纸") << QStringLiteral("阿胶");
        QTest::newRow("punctuation before digits") << QStringLiteral("（新）电脑") << QStringLiteral("1号电池");
        QTest::newRow("letters without regard to case") << QStringLiteral("apple") << QStringLiteral("Banana");
        // apple before Banana shows case is ignored at first; only when names differ by case
        // alone, as a4纸 and A4纸, does lower case decide.
        QTest::newRow("lower case first when otherwise equal") << QStringLiteral("a4纸") << QStringLiteral("A4纸");
        QTest::newRow("half width before full width") << QStringLiteral("A4纸") << QStringLiteral("Ａ４纸");
        QTest::newRow("by reading: bi before dian") << QStringLiteral("笔记本") << QStringLiteral("电脑");
        // 银行 reads yin and 长城 reads zhang, and yin sorts before zhang; with 长 read as chang, chang
        // would come before yin and the row would fail.
        QTest::newRow("preferred reading of 长 is zhang") << QStringLiteral("银行") << QStringLiteral("长城润滑油");
        // Within one syllable the tone decides: bí, then bǐ here, then bì in the next row.
        QTest::newRow("tone order: bí before bǐ") << QStringLiteral("鼻") << QStringLiteral("笔");
        QTest::newRow("tone order: bǐ before bì") << QStringLiteral("笔") << QStringLiteral("币");
        // 中 and 钟 share zhong, so the row expects the tie to be settled at the first character,
        // before 国 and 表 are looked at.
        QTest::newRow("same reading: fewer strokes first, character by character") << QStringLiteral("中国银行") << QStringLiteral("钟表");
        // Only if 重 is read chong in 重庆 does it tie 崇 on its syllable; read as zhong it would sort
        // after 崇明岛 and the row would fail.
        QTest::newRow("重庆 reads chong") << QStringLiteral("重庆小面") << QStringLiteral("崇明岛");
        // Without 庆 after it, 重 takes zhong and ties 中 on the syllable.
        QTest::newRow("重 alone reads zhong") << QStringLiteral("中性笔") << QStringLiteral("重量");
        // chongqing against zhongliang: the same 重 gets a different reading in each name, so the
        // reading depends on the following character.
        QTest::newRow("重庆 against 重量: the shared 重 is read with what follows") << QStringLiteral("重庆") << QStringLiteral("重量");
        QTest::newRow("long shared start") << QStringLiteral("得力笔记本A5") << QStringLiteral("得力笔记本大号");
        // lu against lü: plain u comes first.
        QTest::newRow("ü after u, before luan") << QStringLiteral("卤蛋") << QStringLiteral("绿茶");
        // When one name is the start of the other, the shorter sorts first.
        QTest::newRow("shorter first") << QStringLiteral("电脑") << QStringLiteral("电脑A");
        // After 张 the space is compared with 三, and the space comes first.
        QTest::newRow("space before a character") << QStringLiteral("张 三") << QStringLiteral("张三");
        QTest::newRow("ASCII bracket before full-width bracket") << QStringLiteral("(新)电脑") << QStringLiteral("（新）电脑");
        // é is expected before e even though the letters are otherwise equal.
        QTest::newRow("tone-marked vowel before the plain one") << QStringLiteral("éclair") << QStringLiteral("eclair");
        QTest::newRow("Han before other scripts") << QStringLiteral("张三") << QStringLiteral("α射线");
    }
    void order()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        // Both directions are checked, so a comparison that gives the same sign either way fails.
        QVERIFY(pinyin::compare(a, b) < 0);
        QVERIFY(pinyin::compare(b, a) > 0);
        const QByteArray ua = a.toUtf8();
        const QByteArray ub = b.toUtf8();
        // compareUtf8 takes byte pointers with explicit lengths and must give the same sign as
        // compare on the decoded text.
        QVERIFY(pinyin::compareUtf8(ua.constData(), ua.size(), ub.constData(), ub.size()) < 0);
        QVERIFY(pinyin::compareUtf8(ub.constData(), ub.size(), ua.constData(), ua.size()) > 0);
        // A name compared with itself must give exactly 0.
        QCOMPARE(pinyin::compare(a, a), 0);
    }

    void malformedUtf8IsComparedNotRead()
    {
        // A byte sequence cut inside a character must not be read past its end.
        const QByteArray cut = QStringLiteral("电脑").toUtf8().left(4);
        const QByteArray whole = QStringLiteral("电脑").toUtf8();
        // Each of the two characters is three bytes in UTF-8, so left(4) keeps the first character
        // and a single lead byte of the second. The cut text must differ from the whole text.
        QVERIFY(pinyin::compareUtf8(cut.constData(), cut.size(), whole.constData(), whole.size()) != 0);
        // The same cut bytes on both sides must still compare equal.
        QCOMPARE(pinyin::compareUtf8(cut.constData(), cut.size(), cut.constData(), cut.size()), 0);
    }

    // Each row gives a name, what the user typed, and whether the name should be offered for it.
    void matching_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("found");
        QTest::newRow("initials") << QStringLiteral("笔记本") << QStringLiteral("bjb") << true;
        QTest::newRow("full pinyin") << QStringLiteral("笔记本") << QStringLiteral("bijiben") << true;
        // Typed text may switch between full syllables and initials within one name, as bijib and
        // bjben do.
        QTest::newRow("full syllables then an initial") << QStringLiteral("笔记本") << QStringLiteral("bijib") << true;
        QTest::newRow("initials then a full syllable") << QStringLiteral("笔记本") << QStringLiteral("bjben") << true;
        QTest::newRow("start of the last syllable") << QStringLiteral("笔记本") << QStringLiteral("bijibe") << true;
        // A match need not start at the first character: jb starts at 记.
        QTest::newRow("inside the name") << QStringLiteral("笔记本") << QStringLiteral("jb") << true;
        // ijib starts inside the syllable bi.
        QTest::newRow("inside a syllable of the full pinyin") << QStringLiteral("笔记本") << QStringLiteral("ijib") << true;
        // nhang starts on the last letter of yin and runs into hang, the second reading of 行.
        QTest::newRow("inside a syllable of another reading") << QStringLiteral("银行") << QStringLiteral("nhang") << true;
        QTest::newRow("part of the name itself") << QStringLiteral("笔记本") << QStringLiteral("记本") << true;
        // The rows expect upper case, spaces and full-width letters in the typed text to match as
        // bjb does.
        QTest::newRow("upper case and spaces ignored") << QStringLiteral("笔记本") << QStringLiteral("B J B") << true;
        QTest::newRow("full-width letters typed") << QStringLiteral("笔记本") << QStringLiteral("ｂｊｂ") << true;
        QTest::newRow("letter no character offers") << QStringLiteral("笔记本") << QStringLiteral("bjx") << false;
        // Every letter here is in the readings, but jibenbi would need 笔 after 本, so order
        // matters.
        QTest::newRow("characters out of order") << QStringLiteral("笔记本") << QStringLiteral("jibenbi") << false;
        // Typed text that runs past the end of the name fails even though bijiben alone matches.
        QTest::newRow("longer than the name") << QStringLiteral("笔记本") << QStringLiteral("bijibenx") << false;
        QTest::newRow("长城 cc") << QStringLiteral("长城") << QStringLiteral("cc") << true;
        QTest::newRow("长城 zc") << QStringLiteral("长城") << QStringLiteral("zc") << true;
        QTest::newRow("长城 changcheng") << QStringLiteral("长城") << QStringLiteral("changcheng") << true;
        QTest::newRow("长城 zhangcheng") << QStringLiteral("长城") << QStringLiteral("zhangcheng") << true;
        // zh and ch count as initials here, not only z and c.
        QTest::newRow("长城 zhch (two-letter initials)") << QStringLiteral("长城") << QStringLiteral("zhch") << true;
        QTest::newRow("长城润滑油 initials") << QStringLiteral("长城润滑油") << QStringLiteral("ccrhy") << true;
        QTest::newRow("银行 yh") << QStringLiteral("银行") << QStringLiteral("yh") << true;
        QTest::newRow("银行 yinhang") << QStringLiteral("银行") << QStringLiteral("yinhang") << true;
        QTest::newRow("银行 yx") << QStringLiteral("银行") << QStringLiteral("yx") << true;
        QTest::newRow("银行 yinxing") << QStringLiteral("银行") << QStringLiteral("yinxing") << true;
        // The name ends after hang, so ka has nothing left to match.
        QTest::newRow("银行 not yinhangka") << QStringLiteral("银行") << QStringLiteral("yinhangka") << false;
        QTest::newRow("绿茶 lv") << QStringLiteral("绿茶") << QStringLiteral("lvcha") << true;
        QTest::newRow("绿茶 lu") << QStringLiteral("绿茶") << QStringLiteral("lucha") << true;
        QTest::newRow("Latin and digits in the name") << QStringLiteral("A4纸") << QStringLiteral("a4z") << true;
        // Latin letters and digits in the name match as typed, and the space in the name is passed
        // over: a4zhi70g runs from 纸 straight into 70g.
        QTest::newRow("Latin, digits and full pinyin") << QStringLiteral("A4纸 70g") << QStringLiteral("a4zhi70g") << true;
        // The full-width brackets are skipped, so the initial of 大 follows that of 巾 directly.
        QTest::newRow("punctuation in the name passed over") << QStringLiteral("毛巾（大）") << QStringLiteral("mjd") << true;
        QTest::newRow("characters typed around punctuation") << QStringLiteral("毛巾（大）") << QStringLiteral("毛巾大") << true;
        QTest::newRow("character the name lacks") << QStringLiteral("毛巾（大）") << QStringLiteral("毛巾小") << false;
        // Typed Han characters match themselves and may be followed by pinyin for the characters
        // after them.
        QTest::newRow("characters and pinyin mixed") << QStringLiteral("笔记本") << QStringLiteral("笔jb") << true;
        QTest::newRow("nothing typed") << QStringLiteral("电脑") << QString() << true;
    }
    void matching()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(bool, found);
        // The keys are built from the name first, and the typed text is matched against the keys
        // rather than the name.
        QCOMPARE(pinyin::matches(pinyin::searchKeys(name), typed), found);
    }

    // Twelve polyphonic characters have 2^12 reading combinations: the stored keys grow only with the
    // length of the name, and every combination is still found.
    void manyPolyphonicCharacters()
    {
        // Twelve copies of 长, each read zhang or chang, give 2^12 = 4096 ways to spell the name in
        // full.
        const QString name = QString(12, QChar(0x957F)); // 长 × 12
        const pinyin::SearchKeys keys = pinyin::searchKeys(name);
        // The limit is ten characters of key text per character of name, 120 here. A failure
        // prints the actual size.
        QVERIFY2(keys.text.size() <= 10 * name.size(), qPrintable(QString::number(keys.text.size())));
        // Sixty letters: twelve full syllables alternating chang and zhang.
        QVERIFY(pinyin::matches(keys, QStringLiteral("changzhang").repeated(6)));
        // Ten full syllables followed by two initials, twelve characters in all.
        QVERIFY(pinyin::matches(keys, QStringLiteral("zhangchang").repeated(5) + QStringLiteral("zc")));
        QVERIFY(pinyin::matches(keys, QStringLiteral("zczczczczczc")));
        // Thirteen initials for twelve characters must fail.
        QVERIFY(!pinyin::matches(keys, QStringLiteral("zczczczczczcz")));
        // x follows two full syllables, but no reading of 长 starts with x.
        QVERIFY(!pinyin::matches(keys, QStringLiteral("changchangx")));
    }
};

// The test class is declared in this .cpp, so its moc output is included here after the class.
VELMORA_TEST(TestPinyin)
#include "tst_pinyin.moc"
