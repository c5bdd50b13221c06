/*
 * Checks the binary bodies of map objects against bytes built by hand. bodyCases() pairs each body
 * with an edition, a class and a subclass; the parameterised tests read it, expect the same bytes
 * back, then cut it at each shorter length and expect a failure. The remaining tests cover what a
 * round trip cannot show: the class the factory picks, the values fields receive, bytes that are
 * not kept, exact error texts and prepared list sizes. A body has a meaning only together with its
 * edition, which decides field widths and which parts exist.
 */
#include "Legacy/H3MMapObjects.hpp"
#include "Legacy/H3MObjectStream.hpp"

#include "H3MObjectBytes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <typeinfo>

using namespace Zarovia;
using namespace Zarovia::Testing;

namespace {

// Quest bodies after the mission byte end with the last day and three texts.
Bytes questTail()
{
    return Bytes().u32(30).str("first").str("").str("done");
}

}

// The edition's name is appended to each label, so one label can serve several editions, but the
// pair has to stay unique because the test names are made from it. A case points to its edition
// and does not copy it. The fixture maps take their objects from this list too, so a change here
// can alter the JSON text whose hash is pinned in FixtureMapTextIsPinned.
std::vector<BodyCase> Zarovia::Testing::bodyCases()
{
    std::vector<BodyCase> cases;
    auto                  add = [&](std::string name, const Edition& edition, int cls, int sub, Bytes body) {
        cases.push_back({std::move(name) + "/" + edition.name, &edition, cls, sub, std::move(body)});
    };

    add("simple", SOD, 145, 4, Bytes());
    add("owner", ROE, 17, 0, Bytes().u8(3).zeros(3));
    // Subclass 6 sits right at the border: with 7 the same class becomes an abandoned mine, whose
    // body is different.
    add("mine below 7 has an owner", SOD, 53, 6, Bytes().u8(2).zeros(3));
    add("shrine", SOD, 88, 0, Bytes().u8(17).zeros(3));
    add("scholar", SOD, 81, 0, Bytes().u8(1).u8(2).zeros(6));
    add("grail", SOD, 36, 0, Bytes().u32(9));
    add("sign", SOD, 59, 0, Bytes().str("hello").zeros(4));

    // The first byte tells whether a message part follows. With 0 the amount comes at once; with 1
    // there is a text and a second flag, which tells whether an army follows.
    add("resource without message", ROE, 79, 0, Bytes().u8(0).u32(500).zeros(4));
    // army(1, 2) stores seven slots of a 1-byte creature and a 2-byte count, 21 bytes in all. The
    // SOD case below needs army(2, 2), which takes 28.
    add("resource with guards", ROE, 79, 0, Bytes().u8(1).str("m").u8(1).army(1, 2).zeros(4).u32(5).zeros(4));
    add("resource with guards", SOD, 79, 0, Bytes().u8(1).str("m").u8(1).army(2, 2).zeros(4).u32(5).zeros(4));
    add("resource message without guards", FACTORY, 79, 0, Bytes().u8(1).str("m").u8(0).zeros(4).u32(5).zeros(4));

    // ROE has nothing between the army and the 8 closing zeros, while SOD and FACTORY store one
    // more byte there.
    add("garison", ROE, 33, 0, Bytes().u8(1).zeros(3).army(1, 2).zeros(8));
    add("garison", SOD, 219, 0, Bytes().u8(1).zeros(3).army(2, 2).u8(0).zeros(8));
    add("garison", FACTORY, 33, 0, Bytes().u8(1).zeros(3).army(2, 2).u8(1).zeros(8));

    // The mission byte decides the layout. Mission 0 ends the body at once, without the last day
    // and the texts that follow the other missions.
    add("quest none", SOD, 215, 0, Bytes().u8(0));
    add("quest level", SOD, 215, 0, Bytes().u8(1).u32(12).add(questTail()));
    // Subclass 1000 is what makes class 212 a quest guard: 0 gives a simple object and 1001 a
    // visitable one.
    add("quest kill creature", SOD, 212, 1000, Bytes().u8(4).u32(77).add(questTail()));
    add("quest primary", SOD, 215, 0, Bytes().u8(2).u8(1).u8(2).u8(3).u8(4).add(questTail()));
    // A count byte is followed by the artifact ids, 2 bytes each in SOD and 4 bytes each in
    // FACTORY.
    add("quest art", SOD, 215, 0, Bytes().u8(5).u8(2).u16(7).u16(140).add(questTail()));
    add("quest art none", SOD, 215, 0, Bytes().u8(5).u8(0).add(questTail()));
    add("quest art", FACTORY, 215, 0, Bytes().u8(5).u8(1).u32(165).add(questTail()));
    add("quest army", SOD, 215, 0, Bytes().u8(6).u8(2).u16(3).u16(20).u16(4).u16(30).add(questTail()));
    add("quest resources", SOD, 215, 0, Bytes().u8(7).u32(1).u32(2).u32(3).u32(4).u32(5).u32(6).u32(7).add(questTail()));
    add("quest hero", SOD, 215, 0, Bytes().u8(8).u8(12).add(questTail()));
    add("quest player", SOD, 215, 0, Bytes().u8(9).u8(3).add(questTail()));
    // Under mission 10 a 4-byte number picks the kind: 0 for classes, 1 for a day. Classes are
    // stored as a count and then one bit each, rounded up to whole bytes, so 20 classes take 3
    // bytes.
    add("quest classes", HOTA3, 215, 0, Bytes().u8(10).u32(0).u32(20).u8(0x05).u8(0x80).u8(0x0F).add(questTail()));
    // The stored class count sizes the flags, whatever the format's faction count.
    add("quest classes, fewer", SOD, 215, 0, Bytes().u8(10).u32(0).u32(16).u8(0x05).u8(0x80).add(questTail()));
    add("quest classes, more", HOTA3, 215, 0, Bytes().u8(10).u32(0).u32(24).u8(0x05).u8(0x80).u8(0x0F).add(questTail()));
    // 0xFFFFFFFB is -5 as a signed number, which checks that a value with its top bit set comes
    // back unchanged.
    add("quest day", HOTA3, 215, 0, Bytes().u8(10).u32(1).u32(0xFFFFFFFBu).add(questTail()));

    add("witch hut", ROE, 113, 0, Bytes());
    // SOD has 28 skills in four bytes, so the upper four bits of the last byte belong to no skill.
    // The 0x08 here is the highest bit that still does. ROE stores no bytes for the hut.
    add("witch hut", SOD, 113, 0, Bytes().u8(0x81).u8(0).u8(0).u8(0x08));
    add("witch hut", HOTA1, 113, 0, Bytes().u8(0x81).u8(0).u8(0).u8(0x18));
    // The legacy generator sets the flags past the skills.
    add("witch hut unused bits", SOD, 113, 0, Bytes().u8(0x9f).u8(0xef).u8(0xff).u8(0xff));
    add("witch hut unused bits", HOTA1, 113, 0, Bytes().u8(0x81).u8(0).u8(0).u8(0xa8));

    add("bank", SOD, 16, 0, Bytes());
    // The third number is the count of the 4-byte artifact ids after it, here 2 for the ids 5 and
    // 6. SOD stores nothing for a bank.
    add("bank", HOTA3, 16, 0, Bytes().u32(2).u8(1).u32(2).u32(5).u32(6));
    add("bank no artifacts", FACTORY, 25, 0, Bytes().u32(0xFFFFFFFFu).u8(255).u32(0));

    add("abandoned mine", SOD, 53, 7, Bytes().u8(0x41).u8(0).u8(0).u8(0x80));
    // FACTORY adds 13 bytes to the four that SOD stores: one byte and three 4-byte numbers.
    add("abandoned mine", FACTORY, 220, 7, Bytes().u8(0x01).zeros(3).u8(1).u32(15).u32(10).u32(20));

    // A reward that gives nothing still takes 54 bytes: 10 for the first four numbers, 28 for
    // seven resources, 4 for primary skills, 4 zero counts and 8 bytes of padding.
    const Bytes emptyReward = Bytes().u32(0).u32(0).u8(0).u8(0).zeros(28).zeros(4).u8(0).u8(0).u8(0).u8(0).zeros(8);
    // After the resources 1 to 7 and the four primary skills come four lists, each with a count
    // byte: one skill as id and level, two artifacts, two spells, and one creature with its
    // amount.
    const Bytes fullReward  = Bytes()
                                 .u32(1000)
                                 .u32(20)
                                 .u8(255)
                                 .u8(1)
                                 .u32(1)
                                 .u32(2)
                                 .u32(3)
                                 .u32(4)
                                 .u32(5)
                                 .u32(6)
                                 .u32(7)
                                 .u8(1)
                                 .u8(0)
                                 .u8(2)
                                 .u8(0)
                                 .u8(1)
                                 .u8(5)
                                 .u8(2)
                                 .u8(2)
                                 .u16(44)
                                 .u16(45)
                                 .u8(2)
                                 .u8(10)
                                 .u8(11)
                                 .u8(1)
                                 .u16(8)
                                 .u16(16)
                                 .zeros(8);
    add("pandora", SOD, 6, 0, Bytes().u8(0).add(fullReward));
    add("pandora guarded", AB, 6, 0, Bytes().u8(1).str("boo").u8(1).army(2, 2).zeros(4).add(emptyReward));
    // The artifact id 160 grows to 4 bytes while the creature id 150 stays at 2. FACTORY also
    // closes the body with a byte and two 4-byte numbers after the reward's padding.
    add("pandora", FACTORY, 6, 0,
        Bytes()
            .u8(0)
            .u32(1)
            .u32(2)
            .u8(3)
            .u8(4)
            .zeros(28)
            .zeros(4)
            .u8(0)
            .u8(1)
            .u32(160)
            .u8(0)
            .u8(1)
            .u16(150)
            .u16(2)
            .zeros(8)
            .u8(9)
            .u32(1)
            .u32(500));

    add("event", ROE, 26, 0, Bytes().u8(0).add(emptyReward).u8(0xFF).u8(1).u8(1).zeros(4));
    add("event", SOD, 26, 0, Bytes().u8(0).add(fullReward).u8(0x03).u8(0).u8(1).zeros(4));
    // HOTA3 stores one more byte after the four closing zeros of SOD, and FACTORY puts two 4-byte
    // numbers after that byte.
    add("event", HOTA3, 26, 0, Bytes().u8(0).add(emptyReward).u8(0x01).u8(1).u8(0).zeros(4).u8(0));
    add("event", FACTORY, 26, 0, Bytes().u8(0).add(emptyReward).u8(0x01).u8(1).u8(0).zeros(4).u8(1).u32(2).u32(300));

    add("artifact", SOD, 5, 0, Bytes().u8(0));
    add("artifact guarded", SOD, 65, 0, Bytes().u8(1).str("mine").u8(1).army(2, 2).zeros(4));
    add("spell scroll", SOD, 93, 0, Bytes().u8(0).u32(15));
    // FACTORY appends five bytes to an artifact but none to a spell scroll, whose 4-byte number is
    // the spell in both editions.
    add("artifact", FACTORY, 5, 0, Bytes().u8(0).u32(3).u8(1));
    add("spell scroll", FACTORY, 93, 0, Bytes().u8(0).u32(15));

    // Faction 0 means that a 2-byte mask names the possible factions. Another faction, such as 3
    // in the next case, is followed directly by the lowest and highest level.
    add("dwelling any faction", HOTA3, 216, 0, Bytes().u8(1).zeros(3).u32(0).u16(0x01FF).u8(1).u8(7));
    add("dwelling one faction", HOTA3, 216, 0, Bytes().u8(1).zeros(3).u32(3).u8(2).u8(4));
    add("dwelling faction only", SOD, 217, 0, Bytes().u8(255).zeros(3).u32(5));
    add("dwelling level only", SOD, 218, 0, Bytes().u8(0).zeros(3).u8(1).u8(1));

    // Hero 255 means that a rank byte follows. With a named hero, as in the next case, the SOD
    // body ends there.
    add("placeholder by rank", SOD, 214, 0, Bytes().u8(2).u8(255).u8(3));
    add("placeholder by hero", SOD, 214, 0, Bytes().u8(2).u8(7));
    add("placeholder", FACTORY, 214, 0, Bytes().u8(2).u8(7).u8(1).army(4, 4, true).u32(1).u32(33));
    // The army is stored even though the byte in front of it is 0, and so is the 4-byte count of
    // the artifact list after it.
    add("placeholder by rank", FACTORY, 214, 0, Bytes().u8(2).u8(255).u8(1).u8(0).army(4, 4, true).u32(0));

    // ROE has no mission byte: the first byte is the wanted artifact, with 255 for none, and the
    // second is the reward type.
    add("seer hut art", ROE, 83, 0, Bytes().u8(12).u8(0).zeros(2));
    add("seer hut nothing", ROE, 83, 0, Bytes().u8(255).u8(0).zeros(2));
    add("seer hut experience", AB, 83, 0, Bytes().u8(1).u32(5).add(questTail()).u8(1).u32(1000).zeros(2));
    // Mission 0 takes a single byte, so the SOD cases from here on vary the reward type in the
    // second byte. The type decides how much follows: 4 bytes for mana, 1 for morale, 2 for a
    // primary skill.
    add("seer hut mana", SOD, 83, 0, Bytes().u8(0).u8(2).u32(50).zeros(2));
    add("seer hut morale", SOD, 83, 0, Bytes().u8(0).u8(3).u8(3).zeros(2));
    add("seer hut luck", SOD, 83, 0, Bytes().u8(0).u8(4).u8(1).zeros(2));
    // The top byte of the amount has to be 0 here, because only its low 24 bits are kept and a
    // larger number would not come back identical.
    add("seer hut resources", SOD, 83, 0, Bytes().u8(0).u8(5).u8(6).u32(0x00123456).zeros(2));
    add("seer hut primary", SOD, 83, 0, Bytes().u8(0).u8(6).u8(1).u8(2).zeros(2));
    add("seer hut secondary", SOD, 83, 0, Bytes().u8(0).u8(7).u8(13).u8(3).zeros(2));
    add("seer hut artifact", SOD, 83, 0, Bytes().u8(0).u8(8).u16(128).zeros(2));
    // This layout holds two lists, each with a 4-byte count, and the one-time quests come first.
    // The single SOD quest has no count at all.
    add("seer hut artifact", FACTORY, 83, 0, Bytes().u32(1).u8(0).u8(8).u32(165).u32(1).u8(0).u8(0).zeros(2));
    add("seer hut spell", SOD, 83, 0, Bytes().u8(0).u8(9).u8(40).zeros(2));
    add("seer hut creature", SOD, 83, 0, Bytes().u8(0).u8(10).u16(120).u16(5).zeros(2));
    add("seer hut lists", HOTA3, 83, 0, Bytes().u32(2).u8(1).u32(5).add(questTail()).u8(1).u32(1000).u8(0).u8(0).u32(0).zeros(2));

    // Without a message flag the text, the seven resources and the artifact are all absent, as the
    // SOD case after this one shows. ROE also lacks the 4-byte number that opens the later bodies,
    // and its artifact takes one byte.
    add("monster", ROE, 54, 0, Bytes().u16(25).u8(2).u8(1).str("grr").zeros(28).u8(0xFF).u8(1).u8(0).zeros(2));
    add("monster", SOD, 71, 0, Bytes().u32(7).u16(25).u8(2).u8(0).u8(0).u8(1).zeros(2));
    add("monster with message", SOD, 54, 0,
        Bytes().u32(7).u16(25).u8(2).u8(1).str("grr").u32(1).zeros(24).u16(100).u8(0).u8(0).zeros(2));
    // HOTA3 appends 17 bytes to the SOD body: a 4-byte number, a byte and three more 4-byte
    // numbers. The FACTORY case below adds another byte and a 4-byte number.
    add("monster", HOTA3, 162, 0,
        Bytes().u32(0).u16(5).u8(0).u8(0).u8(0).u8(0).zeros(2).u32(0xFFFFFFFFu).u8(0).u32(100).u32(0xFFFFFFFFu).u32(1));
    // An exact aggression of 0 or 10 is not what the ranges of the other appeals give.
    add("monster exact zero", HOTA3, 54, 0,
        Bytes().u32(0).u16(5).u8(5).u8(0).u8(0).u8(0).zeros(2).u32(0).u8(0).u32(100).u32(0xFFFFFFFFu).u32(1));
    add("monster exact ten", HOTA3, 54, 0,
        Bytes().u32(0).u16(5).u8(5).u8(0).u8(0).u8(0).zeros(2).u32(10).u8(1).u32(40).u32(0).u32(0xFFFFFFFDu));
    add("monster", FACTORY, 54, 0,
        Bytes()
            .u32(0)
            .u16(5)
            .u8(0)
            .u8(1)
            .str("")
            .zeros(28)
            .u16(150)
            .u8(0)
            .u8(0)
            .zeros(2)
            .u32(4)
            .u8(1)
            .u32(50)
            .u32(0)
            .u32(2)
            .u8(1)
            .u32(3000));

    // After the flag come sixteen 1-byte main slots (1, 2, 3 and 13 zeros), two further slots, a
    // 2-byte bag count and one bag entry. AB and SOD use 2 bytes per slot and FACTORY uses 4; SOD
    // and FACTORY also have a third slot ahead of the bag count.
    const Bytes artsRoe = Bytes().u8(1).u8(1).u8(2).u8(3).zeros(13).u8(4).u8(5).u16(1).u8(9);
    add("hero", ROE, 34, 0,
        Bytes()
            .u8(1)
            .u8(17)
            .u8(1)
            .str("Orrin")
            .u32(1500)
            .u8(1)
            .u8(30)
            .u8(1)
            .u32(2)
            .u8(1)
            .u8(1)
            .u8(6)
            .u8(3)
            .u8(1)
            .army(1, 2)
            .u8(1)
            .add(artsRoe)
            .u8(255)
            .zeros(16));
    // ROE and AB store the four experience bytes without a flag, so ROE needs 0xFFFFFFFF to say
    // that there is none. SOD puts a flag first, and with a flag of 0 the number is left out, as
    // in the FACTORY hero.
    add("hero no experience", ROE, 70, 0,
        Bytes().u8(0).u8(1).u8(0).u32(0xFFFFFFFFu).u8(0).u8(0).u8(0).u8(0).u8(0).u8(3).zeros(16));
    add("hero", AB, 34, 0,
        Bytes()
            .u32(4)
            .u8(1)
            .u8(17)
            .u8(0)
            .u32(0)
            .u8(0)
            .u8(0)
            .u8(1)
            .army(2, 2)
            .u8(0)
            .u8(1)
            .zeros(32)
            .u16(3)
            .u16(0)
            .u16(0)
            .u8(255)
            .u8(1)
            .str("bio")
            .u8(1)
            .u8(255)
            .zeros(16));
    add("hero default spells", AB, 62, 0,
        Bytes().u32(0).u8(0).u8(0).u8(0).u32(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(255).u8(0).u8(255).u8(254).zeros(16));
    // SOD stores spells as a flag and nine bytes of bits, enough for 70 spells, where AB has a
    // single byte. The 0x20 in the ninth byte is bit 5, so it flags spell 8 * 8 + 5 = 69, the last
    // one.
    add("hero", SOD, 34, 0,
        Bytes()
            .u32(0)
            .u8(0)
            .u8(3)
            .u8(0)
            .u8(1)
            .u32(0)
            .u8(0)
            .u8(0)
            .u8(0)
            .u8(0)
            .u8(1)
            .zeros(32)
            .u16(0xFFFF)
            .u16(0xFFFF)
            .u16(0)
            .u16(0)
            .u8(5)
            .u8(0)
            .u8(1)
            .u8(1)
            .zeros(8)
            .u8(0x20)
            .u8(1)
            .u8(2)
            .u8(2)
            .u8(1)
            .u8(1)
            .zeros(16));
    // With 4-byte artifact ids the sixteen main slots take 64 bytes. The bag count stays 2 bytes
    // wide, and a 2-byte and a 4-byte number follow the 16 padding bytes.
    add("hero", FACTORY, 34, 0,
        Bytes()
            .u32(0)
            .u8(0)
            .u8(3)
            .u8(0)
            .u8(0)
            .u8(0)
            .u8(0)
            .u8(1)
            .army(2, 2)
            .u8(0)
            .u8(1)
            .zeros(64)
            .u32(0)
            .u32(0)
            .u32(0)
            .u16(1)
            .u32(165)
            .u8(255)
            .u8(0)
            .u8(255)
            .u8(0)
            .u8(0)
            .zeros(16)
            .u16(2)
            .u32(7));

    // The layout is two texts, seven 4-byte resources, the timing fields with their padding, six
    // bytes of building bits, seven 2-byte creature counts and four zeros. The event in the
    // FACTORY town has one more byte before its first 2-byte field and 14 more before the closing
    // zeros.
    const Bytes eventRoe = Bytes()
                               .str("ev")
                               .str("msg")
                               .u32(100)
                               .zeros(24)
                               .u8(0x03)
                               .u8(1)
                               .u16(3)
                               .u8(7)
                               .zeros(17)
                               .u8(0x01)
                               .zeros(5)
                               .u16(1)
                               .u16(2)
                               .zeros(10)
                               .zeros(4);
    // The flag for custom buildings is 1, so two sets of six bytes follow. With a flag of 0, as in
    // the SOD town, there is a single byte in their place. ROE also has one 9-byte spell set where
    // SOD has two.
    add("town", ROE, 77, 0,
        Bytes()
            .u8(0)
            .u8(1)
            .str("Town")
            .u8(1)
            .army(1, 2)
            .u8(0)
            .u8(1)
            .u8(0xFF)
            .zeros(5)
            .u8(0x01)
            .zeros(5)
            .zeros(9)
            .u32(1)
            .add(eventRoe)
            .zeros(3));
    add("town", SOD, 98, 0, Bytes().u32(3).u8(1).u8(0).u8(0).u8(1).u8(0).u8(1).zeros(9).u8(1).zeros(8).u32(0).u8(255).zeros(3));
    // The earliest HotA maps store no spell research byte.
    add("town", HOTA3V0, 98, 0,
        Bytes().u32(3).u8(1).u8(0).u8(0).u8(1).u8(0).u8(1).zeros(9).u8(1).zeros(8).u32(0).u8(255).zeros(3));
    add("town", FACTORY, 77, 0,
        Bytes()
            .u32(0)
            .u8(1)
            .u8(0)
            .u8(0)
            .u8(0)
            .u8(0)
            .u8(0)
            .zeros(9)
            .zeros(9)
            .u8(1)
            .u32(2)
            .u8(4)
            .u8(5)
            .u32(1)
            .str("")
            .str("")
            .zeros(28)
            .u8(1)
            .u8(0)
            .u8(0)
            .u16(1)
            .u8(0)
            .zeros(17)
            .zeros(6)
            .zeros(14)
            .u32(1)
            .u32(2)
            .u32(3)
            .u16(4)
            .zeros(4)
            .u8(3)
            .zeros(3));

    // In SOD a visitable object has no body. In FACTORY the selectors in m_rewardFields decide
    // what is stored, so these bodies have to fit the lists in ConstructionDetails: {0, 1} takes 8
    // bytes and {0, 1, 4} takes 18.
    add("visitable", SOD, 12, 0, Bytes());
    add("visitable cartographer", FACTORY, 12, 0, Bytes().u32(2).u32(9).u32(500).u8(6).u32(20).u8(3));
    add("visitable custom", FACTORY, 22, 0, Bytes().u32(0xFFFFFFFFu).u32(4));
    add("visitable indexed", FACTORY, 22, 0, Bytes().u32(3).u32(4));
    add("visitable spell", FACTORY, 63, 0, Bytes().u32(1).u32(44));
    add("visitable units", FACTORY, 145, 0, Bytes().u32(1).u32(2).u32(30).u8(4).u32(5).u8(6));
    add("visitable one resource", FACTORY, 39, 0, Bytes().u32(1).u32(2).u32(3).u8(4).u32(5).u8(6));
    add("visitable market", FACTORY, 7, 0, Bytes().u32(1).u32(2).u32(3).u32(4).u32(5).u32(6).u32(7));
    add("visitable skills", FACTORY, 146, 0, Bytes().u32(0).u8(0x81).u8(0).u8(0).u8(0x10));
    add("visitable quest guard", FACTORY, 212, 1001, Bytes().u32(1).u32(2).u32(3).u8(4).u32(1).u8(1));
    return cases;
}

namespace {

class ObjectBody : public ::testing::TestWithParam<BodyCase> { };

TEST_P(ObjectBody, ReadsAllAndWritesBackIdentical)
{
    const BodyCase& c      = GetParam();
    auto            object = createMapObject(c.objectClass, c.objectSubclass);
    StreamFixture   in(*c.edition, c.body.m_bytes);
    object->readBinary(in.stream());
    // The read position is checked apart from the written bytes, so a failure tells whether the
    // reader or the writer has the wrong layout.
    EXPECT_EQ(in.buffer().readOffset(), static_cast<int64_t>(c.body.size()));
    EXPECT_EQ(written(*object, *c.edition), c.body.m_bytes);
}

// Each shorter prefix of a body has to fail, which shows that a missing tail is never silently
// replaced by defaults. An empty body has no shorter prefix, so its loop does not run.
TEST_P(ObjectBody, TruncatedBodyFails)
{
    const BodyCase& c = GetParam();
    for (size_t cut = 0; cut < c.body.size(); ++cut) {
        std::vector<uint8_t> bytes(c.body.m_bytes.begin(), c.body.m_bytes.begin() + static_cast<long>(cut));
        StreamFixture        in(*c.edition, bytes);
        auto                 object = createMapObject(c.objectClass, c.objectSubclass);
        try {
            object->readBinary(in.stream());
            ADD_FAILURE() << "no failure at cut " << cut;
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            // A failed read either names the offset or reports a stored count that needs more
            // bytes than are left. Both are runtime errors; an exception of another type would
            // escape the handler and fail the test.
            EXPECT_TRUE(message.find("offset") != std::string::npos || message == "Got size that exceedes remaining buffer!")
                << message;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Editions, ObjectBody, ::testing::ValuesIn(bodyCases()), [](const ::testing::TestParamInfo<BodyCase>& info) {
        // GoogleTest allows letters, digits and underscores in these names, so "quest classes,
        // more" becomes quest_classes__more. Two labels that differ only in punctuation would
        // therefore collide. The cast is needed because isalnum is undefined for negative values.
        std::string name;
        for (char ch : info.param.name)
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// A reference cast throws std::bad_cast on the wrong class, so no null check is needed. The result
// refers into the object, which therefore has to outlive it.
template<class T>
const T& as(const IMapObject& object)
{
    return dynamic_cast<const T&>(object);
}

// The read position is not checked here, so a body with bytes to spare would still pass.
std::unique_ptr<IMapObject> readBody(const Edition& edition, int cls, int sub, const Bytes& body)
{
    auto          object = createMapObject(cls, sub);
    StreamFixture in(edition, body.m_bytes);
    object->readBinary(in.stream());
    return object;
}

}

TEST(MapObjectFactory, ClassByTypeAndSubtype)
{
    struct Case {
        int                   cls, sub;
        const std::type_info& type;
    };
    // For 53, 145, 146, 212 and 220 the subclass takes part in the choice, so those appear with
    // values that give different types. Numbers without a class of their own, such as 0, 4, 221
    // and -1, give a MapObjectSimple and not null.
    const Case cases[] = {
        {5, 0, typeid(MapArtifact)},
        {69, 0, typeid(MapArtifact)},
        {93, 0, typeid(MapArtifact)},
        {6, 0, typeid(MapPandora)},
        {16, 0, typeid(MapObjectCreatureBank)},
        {85, 0, typeid(MapObjectCreatureBank)},
        {17, 0, typeid(MapObjectWithOwner)},
        {87, 0, typeid(MapObjectWithOwner)},
        {53, 6, typeid(MapObjectWithOwner)},
        {53, 7, typeid(MapAbandonedMine)},
        {220, 6, typeid(MapObjectWithOwner)},
        {220, 7, typeid(MapAbandonedMine)},
        {26, 0, typeid(MapEvent)},
        {33, 0, typeid(MapGarison)},
        {219, 0, typeid(MapGarison)},
        {34, 0, typeid(MapHero)},
        {62, 0, typeid(MapHero)},
        {70, 0, typeid(MapHero)},
        {36, 0, typeid(MapGrail)},
        {54, 0, typeid(MapMonster)},
        {164, 0, typeid(MapMonster)},
        {59, 0, typeid(MapSignBottle)},
        {91, 0, typeid(MapSignBottle)},
        {76, 0, typeid(MapResource)},
        {79, 0, typeid(MapResource)},
        {77, 0, typeid(MapTown)},
        {98, 0, typeid(MapTown)},
        {81, 0, typeid(MapScholar)},
        {83, 0, typeid(MapSeerHut)},
        {88, 0, typeid(MapShrine)},
        {90, 0, typeid(MapShrine)},
        {113, 0, typeid(MapWitchHut)},
        {212, 1000, typeid(MapQuestGuard)},
        {212, 1001, typeid(MapVisitableWithReward)},
        {212, 0, typeid(MapObjectSimple)},
        {214, 0, typeid(MapHeroPlaceholder)},
        {215, 0, typeid(MapQuestGuard)},
        {216, 0, typeid(MapDwelling)},
        {145, 3, typeid(MapVisitableWithReward)},
        {145, 4, typeid(MapObjectSimple)},
        {146, 0, typeid(MapVisitableWithReward)},
        {146, 1, typeid(MapObjectSimple)},
        {0, 0, typeid(MapObjectSimple)},
        {4, 0, typeid(MapObjectSimple)},
        {221, 0, typeid(MapObjectSimple)},
        {-1, 0, typeid(MapObjectSimple)},
    };
    for (const auto& c : cases) {
        const auto object = createMapObject(c.cls, c.sub);
        ASSERT_NE(object, nullptr);
        // typeid compares the exact dynamic type, whereas a dynamic_cast would also accept a class
        // derived from the expected one.
        EXPECT_EQ(typeid(*object), c.type) << c.cls << "/" << c.sub;
    }
}

TEST(MapObjectFactory, ConstructionDetails)
{
    EXPECT_TRUE(as<MapArtifact>(*createMapObject(93, 0)).m_isSpell);
    EXPECT_FALSE(as<MapArtifact>(*createMapObject(5, 0)).m_isSpell);

    struct Dwelling {
        int  cls;
        bool faction, level;
    };
    // The two flags decide which parts the body has: 217 stores no levels and 218 stores no
    // faction.
    for (const Dwelling d : {Dwelling{216, true, true}, Dwelling{217, true, false}, Dwelling{218, false, true}}) {
        const auto  object   = createMapObject(d.cls, 0);
        const auto& dwelling = as<MapDwelling>(*object);
        EXPECT_EQ(dwelling.m_hasFaction, d.faction) << d.cls;
        EXPECT_EQ(dwelling.m_hasLevel, d.level) << d.cls;
    }

    struct Visitable {
        int                   cls, sub;
        // Compared as a whole vector, so the order of the selectors matters as well as their
        // values.
        std::vector<uint32_t> fields;
    };
    const Visitable visitables[] = {
        {7, 0, {7}},
        {12, 0, {0, 2, 5, 6}},
        {22, 0, {0, 1}},
        {29, 0, {0, 1}},
        {82, 0, {0, 1}},
        {86, 0, {0, 1}},
        {101, 0, {0, 1}},
        {108, 0, {0, 1}},
        {39, 0, {0, 2, 5}},
        {63, 0, {0, 3}},
        {102, 0, {0, 2}},
        {104, 0, {0, 8}},
        {105, 0, {0, 1, 5}},
        {145, 0, {0, 1, 4}},
        {145, 1, {0, 1, 5}},
        {145, 2, {0, 1}},
        {145, 3, {0, 1}},
        {146, 0, {0, 8}},
        {212, 1001, {0, 1, 5}},
    };
    for (const auto& v : visitables)
        EXPECT_EQ(as<MapVisitableWithReward>(*createMapObject(v.cls, v.sub)).m_rewardFields, v.fields) << v.cls << "/" << v.sub;

    const auto  visitableObject = createMapObject(22, 0);
    const auto& visitable       = as<MapVisitableWithReward>(*visitableObject);
    // A fresh object counts as having no custom index, since 0xFFFFFFFF is the value that sends
    // the second number to m_unknown0 when a body is read.
    EXPECT_EQ(visitable.m_customIndex, 0xFFFFFFFFu);
    EXPECT_EQ(visitable.m_artId, 0xFFFFFFFFu);
    EXPECT_EQ(visitable.m_spellId, 0xFFFFFFFFu);
    EXPECT_EQ(visitable.m_unknown1, 1u);
    EXPECT_EQ(visitable.m_unknown2, 1u);

    const auto  heroObject = createMapObject(34, 0);
    const auto& hero       = as<MapHero>(*heroObject);
    EXPECT_EQ(hero.m_exp, -1);
    EXPECT_EQ(hero.m_patrolRadius, 255);
    EXPECT_EQ(hero.m_sex, 255);
    EXPECT_EQ(hero.m_unknown1, 1);
    EXPECT_EQ(hero.m_unknown2, 1u);
    EXPECT_EQ(hero.m_garison, H3MStackSet{});

    const auto  placeholderObject = createMapObject(214, 0);
    const auto& placeholder       = as<MapHeroPlaceholder>(*placeholderObject);
    // The widths and the order belong to the object itself: 4-byte creatures and 4-byte counts
    // with the count first, independent of the edition's usual army layout.
    EXPECT_EQ(placeholder.m_garison, (H3MStackSet{{}, 4, 4, 4, 4, true}));
}

TEST(MapObjectBinary, ValuesOfTheBodies)
{
    // The second value of selectors {0, 1} goes to unknown0 without a custom index.
    {
        const auto custom  = readBody(FACTORY, 22, 0, Bytes().u32(0xFFFFFFFFu).u32(4));
        const auto indexed = readBody(FACTORY, 22, 0, Bytes().u32(3).u32(4));
        EXPECT_EQ(as<MapVisitableWithReward>(*custom).m_unknown0, 4u);
        EXPECT_EQ(as<MapVisitableWithReward>(*custom).m_artId, 0xFFFFFFFFu);
        EXPECT_EQ(as<MapVisitableWithReward>(*indexed).m_artId, 4u);
        EXPECT_EQ(as<MapVisitableWithReward>(*indexed).m_unknown0, 0u);
    }
    // ROE experience: -1 means none, 0 and negative values are experiences.
    {
        const Bytes tail = Bytes().u8(0).u8(0).u8(0).u8(0).u8(0).u8(3).zeros(16);
        EXPECT_FALSE(as<MapHero>(*readBody(ROE, 34, 0, Bytes().u8(0).u8(1).u8(0).u32(0xFFFFFFFFu).add(tail))).m_hasExp);
        // -2401 is stored as 0xFFFFF69F. It shows that the reader has to compare with exactly -1,
        // because a test for negative values would lose this experience.
        for (int32_t exp : {0, -2401}) {
            const auto hero = readBody(ROE, 34, 0, Bytes().u8(0).u8(1).u8(0).u32(static_cast<uint32_t>(exp)).add(tail));
            EXPECT_TRUE(as<MapHero>(*hero).m_hasExp);
            EXPECT_EQ(as<MapHero>(*hero).m_exp, exp);
        }
    }
    // An empty slot in a 2-byte field reads as all bits set.
    {
        const auto  garison = readBody(SOD, 33, 0, Bytes().u8(1).zeros(3).army(2, 2).u8(0).zeros(8));
        const auto& stacks  = as<MapGarison>(*garison).m_garison.m_stacks;
        ASSERT_EQ(stacks.size(), 7u);
        EXPECT_EQ(stacks[0], (H3MStack{1, 10}));
        // The file holds 0xFFFF for the empty slot, which has to widen to 0xFFFFFFFF and not to
        // 65535. The count 16 is read as usual, so an empty creature does not clear its count.
        EXPECT_EQ(stacks[6], (H3MStack{0xFFFFFFFFu, 16}));
    }
    // A placeholder's army puts the count first, both 4 bytes wide.
    {
        const auto  placeholder = readBody(FACTORY, 214, 0, Bytes().u8(2).u8(7).u8(1).army(4, 4, true).u32(0));
        const auto& stacks      = as<MapHeroPlaceholder>(*placeholder).m_garison.m_stacks;
        ASSERT_EQ(stacks.size(), 7u);
        EXPECT_EQ(stacks[1], (H3MStack{2, 11}));
    }
    // A monster's artifact stays 2 bytes wide where artifacts take 4.
    {
        // The 17 zeros, the byte and the last number form the tail a FACTORY monster needs;
        // without them the read would fail before the artifact could be checked.
        const auto monster = readBody(FACTORY, 54, 0,
            Bytes().u32(0).u16(5).u8(0).u8(1).str("").zeros(28).u16(0xFFFF).u8(0).u8(0).zeros(2).zeros(17).u8(0).u32(0));
        EXPECT_EQ(as<MapMonster>(*monster).m_artID, 0xFFFFFFFFu);
    }
    // A dwelling of one faction carries no mask.
    {
        const auto dwelling = readBody(HOTA3, 216, 0, Bytes().u8(1).zeros(3).u32(3).u8(2).u8(4));
        EXPECT_EQ(as<MapDwelling>(*dwelling).m_factionMask, 0);
        EXPECT_EQ(as<MapDwelling>(*dwelling).m_minLevel, 2);
    }
    // A ROE seer hut art byte becomes an ART quest.
    {
        const auto  hut   = readBody(ROE, 83, 0, Bytes().u8(12).u8(0).zeros(2));
        const auto& entry = as<MapSeerHut>(*hut).m_questsOneTime.at(0);
        EXPECT_EQ(entry.m_quest.m_missionType, MapQuest::Mission::ART);
        EXPECT_EQ(entry.m_quest.m_5arts, (std::vector<uint32_t>{12}));
    }
}

TEST(MapObjectBinary, BytesThatDoNotComeBack)
{
    // Padding comes back as zeros.
    {
        const auto scholar = readBody(SOD, 81, 0, Bytes().u8(1).u8(2).u8(9).u8(9).u8(9).u8(9).u8(9).u8(9));
        EXPECT_EQ(written(*scholar, SOD), Bytes().u8(1).u8(2).zeros(6).m_bytes);
    }
    // A resources reward keeps the low 24 bits of its amount.
    {
        const auto hut = readBody(SOD, 83, 0, Bytes().u8(0).u8(5).u8(6).u32(305419896).zeros(2));
        // 305419896 is 0x12345678, and without its top byte it becomes 0x345678, which is 3430008.
        EXPECT_EQ(as<MapSeerHut>(*hut).m_questsOneTime.at(0).m_rVal, 3430008u);
    }
}

// The AB hero's spell byte: 254 keeps the default spells, 255 is none, any other byte is the one
// spell, also an id past the format's 70 spells.
TEST(MapObjectBinary, TheAbHeroSpellByteComesBack)
{
    // Ends right before the spell byte, so its length is also the offset at which that byte is
    // looked up further down.
    const Bytes head = Bytes().u32(0).u8(0).u8(0).u8(0).u32(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(255).u8(0).u8(255);
    const struct {
        uint8_t byte;
        bool    custom;
        int     flagged; // -1: no spell flagged
    } cases[] = {{254, false, -1}, {255, true, -1}, {0, true, 0}, {0x0f, true, 0x0f}, {0x3e, true, 0x3e}, {0x80, true, 0x80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.byte));
        const auto  hero  = readBody(AB, 34, 0, Bytes().add(head).u8(c.byte).zeros(16));
        const auto& set   = as<MapHero>(*hero).m_spellSet;
        // The id serves directly as an index into the flags. For 0x80 that is index 128, so the
        // list has to grow beyond 70 entries while reading, or the id would be lost.
        const auto  first = std::find(set.m_spells.begin(), set.m_spells.end(), uint8_t(1));
        EXPECT_EQ(set.m_hasCustomSpells, c.custom);
        EXPECT_EQ(first == set.m_spells.end() ? -1 : int(first - set.m_spells.begin()), c.flagged);
        EXPECT_EQ(std::count(set.m_spells.begin(), set.m_spells.end(), uint8_t(1)), c.flagged < 0 ? 0 : 1);
        EXPECT_EQ(written(*hero, AB), Bytes().add(head).u8(c.byte).zeros(16).m_bytes);
    }
    // Flags the byte cannot hold: of several the first is written; one past 253 is refused.
    MapHero hero;
    // The arrays have to be prepared first, so that the indexes 4 and 9 exist when they are
    // flagged below.
    hero.prepareArrays(MapFormatFeatures(MapFormat::AB, 0));
    hero.m_spellSet.m_hasCustomSpells = true;
    hero.m_spellSet.m_spells[9] = hero.m_spellSet.m_spells[4] = 1;
    EXPECT_EQ(written(hero, AB).at(head.m_bytes.size()), 4);
    // Index 254 needs 255 entries. Written as a byte it would be 254, which already means the
    // default spells, so the hero would silently change if the writer let it through.
    hero.m_spellSet.m_spells.assign(255, 0);
    hero.m_spellSet.m_spells[254] = 1;
    EXPECT_THROW(written(hero, AB), std::runtime_error);
}

TEST(MapObjectBinary, ReadFailures)
{
    struct Case {
        const char*    name;
        const Edition* edition;
        int            cls, sub;
        Bytes          body;
        std::string    message;
    };
    // Several counts miss by very little: 97 class flags need 13 bytes where 12 follow, and three
    // bank artifacts need 12 where 11 follow. The placeholder's 0x40000000 ids of 4 bytes make
    // 2^32 bytes, which is 0 in 32-bit arithmetic, so the check must not multiply in that width.
    // The hero bag's offset 53 is 4 + 9 + 38 bytes plus the 2-byte count.
    const Case cases[] = {
        {"mission above 10", &SOD, 215, 0, Bytes().u8(11), "unknown Mission value:11"},
        {"day or class kind", &SOD, 215, 0, Bytes().u8(10).u32(2), "unknown 10-Mission value:2"},
        {"class flag count", &SOD, 215, 0, Bytes().u8(10).u32(0).u32(8 * 12 + 1).zeros(12),
            "Got size that exceedes remaining buffer!"},
        {"seer reward type", &SOD, 83, 0, Bytes().u8(0).u8(11).zeros(2), "Unknown seer hut reward"},
        // Counts larger than the bytes left fail before anything is sized.
        {"bank artifacts", &HOTA3, 16, 0, Bytes().u32(1).u8(0).u32(3).u32(1).u32(2).zeros(3),
            "Got size that exceedes remaining buffer!"},
        {"placeholder bag", &FACTORY, 214, 0, Bytes().u8(0).u8(1).u8(0).army(4, 4, true).u32(0x40000000u).zeros(8),
            "Got size that exceedes remaining buffer!"},
        {"hero skills", &SOD, 34, 0, Bytes().u32(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(1).u32(3).zeros(5),
            "Got size that exceedes remaining buffer!"},
        {"seer tasks", &HOTA3, 83, 0, Bytes().u32(3).u8(0).u8(0).u8(0).u8(0).zeros(1),
            "Got size that exceedes remaining buffer!"},
        {"reward creatures", &SOD, 6, 0, Bytes().u8(0).zeros(42).u8(0).u8(0).u8(0).u8(2).u16(1).u16(1).u16(1),
            "Got size that exceedes remaining buffer!"},
        {"town events", &SOD, 77, 0, Bytes().u32(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(1).zeros(18).u32(1).zeros(60),
            "Got size that exceedes remaining buffer!"},
        {"army", &SOD, 33, 0, Bytes().u8(0).zeros(3).zeros(20), "Army of 7 entries needs 28 bytes, 20 left at offset 4"},
        {"hero bag", &SOD, 34, 0,
            Bytes().u32(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(1).zeros(38).u16(200).zeros(10),
            "Artifact bag of 200 entries needs 400 bytes, 10 left at offset 53"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto          object = createMapObject(c.cls, c.sub);
        StreamFixture in(*c.edition, c.body.m_bytes);
        try {
            object->readBinary(in.stream());
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& e) {
            // The full text is compared, so the numbers and offsets inside the messages are fixed
            // as well.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(MapObjectBinary, NoFeaturesOnTheStream)
{
    Kestrum::ByteArrayHolder     holder;
    Kestrum::ByteOrderBuffer     buffer(holder);
    // Built by hand without StreamFixture, so the stream carries no format features. The writer
    // has to refuse, since without them it cannot know the widths or which parts to store.
    Kestrum::ByteOrderDataStream stream(buffer);
    MapHero                      hero;
    EXPECT_THROW(hero.writeBinary(stream), std::runtime_error);
}

TEST(H3MStackSet, ArmyWidthsByEdition)
{
    struct Case {
        const Edition* edition;
        H3MStackSet    army;
        size_t         bytes;
    };
    // Seven slots take 7 * (1 + 2) = 21 bytes in ROE and 7 * (2 + 2) = 28 in the later editions.
    // Explicit 4-byte widths take 7 * (4 + 4) = 56 in either edition tried, so they override its
    // own.
    const Case cases[] = {
        {&ROE, {}, 21},
        {&AB, {}, 28},
        {&SOD, {}, 28},
        {&FACTORY, {}, 28},
        {&SOD, {{}, 4, 4, 4, 4, true}, 56},
        {&FACTORY, {{}, 4, 4, 4, 4, true}, 56},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edition->name);
        H3MStackSet army = c.army;
        // A count of 300 does not fit into one byte, so a count field that is too narrow would
        // show up in the comparison.
        army.m_stacks.resize(7, H3MStack{3, 300});
        StreamFixture out(*c.edition);
        writeStackSet(out.stream(), army);
        ASSERT_EQ(out.bytes().size(), c.bytes);

        StreamFixture in(*c.edition, out.bytes());
        // Starts from the case's army because widths and order are not part of the bytes; the
        // reader has to know them beforehand.
        H3MStackSet   back = c.army;
        readStackSet(in.stream(), back);
        EXPECT_EQ(back, army);
    }
}

TEST(H3MStackSet, WrongSlotCountIsRefused)
{
    for (size_t slots : {0u, 3u, 8u}) {
        H3MStackSet army;
        army.m_stacks.resize(slots);
        StreamFixture out(SOD);
        EXPECT_THROW(writeStackSet(out.stream(), army), std::runtime_error) << slots;
        // The slot count is checked before the first byte goes out, so a refused army leaves no
        // partial record in the stream.
        EXPECT_TRUE(out.bytes().empty());
    }
    MapGarison    garison; // fresh: no slots
    StreamFixture out(SOD);
    try {
        garison.writeBinary(out.stream());
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Army has 0 slots, the format needs 7");
    }
}

TEST(H3MStackList, OneByteCountAndSizeWidthRestored)
{
    H3MStackList list;
    list.m_stacks = {{1, 2}, {3, 4}, {0xFFFFFFFFu, 0}};
    StreamFixture out(SOD);
    writeStackList(out.stream(), list);
    // One count byte and three stacks of 4 bytes make 13. The third stack starts at 1 + 2 * 4 = 9,
    // so bytes 9 and 10 hold its creature, 0xFFFFFFFF narrowed to 0xFFFF.
    EXPECT_EQ(out.bytes().size(), 13u);
    // The list's count takes one byte, while the stream normally writes sizes in 4. If the width
    // were not put back, the next counted list would be stored wrongly.
    EXPECT_EQ(out.stream().getSizeWidth(), 4);
    EXPECT_EQ(out.bytes()[9], 0xFF);
    EXPECT_EQ(out.bytes()[10], 0xFF);

    StreamFixture in(SOD, out.bytes());
    H3MStackList  back;
    readStackList(in.stream(), back);
    EXPECT_EQ(back, list);
    EXPECT_EQ(in.stream().getSizeWidth(), 4);

    H3MStackList large;
    // 256 is the first count that does not fit into one byte. The size width has to be put back on
    // this failing path as well.
    large.m_stacks.resize(256);
    StreamFixture tooLarge(SOD);
    EXPECT_THROW(writeStackList(tooLarge.stream(), large), std::runtime_error);
    EXPECT_EQ(tooLarge.stream().getSizeWidth(), 4);
}

TEST(MapSeerHut, SingleQuestFormatNeedsAnEntry)
{
    // SOD stores exactly one quest without a count, so it has no way to express a hut without
    // entries.
    MapSeerHut    hut;
    StreamFixture out(SOD);
    try {
        hut.writeBinary(out.stream());
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Seer hut has no quest to write in a format of one quest");
    }
    // The list form writes an empty hut.
    EXPECT_EQ(written(hut, HOTA3), Bytes().u32(0).u32(0).zeros(2).m_bytes);
    // The ROE form writes 255 for a quest without artifacts.
    hut.m_questsOneTime.resize(1);
    EXPECT_EQ(written(hut, ROE), Bytes().u8(255).u8(0).zeros(2).m_bytes);
}

// A witch hut keeps the bits its last skill byte holds above the skills; bits of a skill are none.
TEST(MapObjectBinary, WitchHutUnusedSkillBits)
{
    const auto  read = readBody(SOD, 113, 0, Bytes().u8(0x9f).u8(0xef).u8(0xff).u8(0xff));
    const auto& hut  = as<MapWitchHut>(*read);
    EXPECT_EQ(hut.m_allowedSkills.size(), 28u);
    // 28 skills fill three bytes and the low half of the fourth, so of the last 0xff the upper
    // half 0xF0 remains.
    EXPECT_EQ(hut.m_unusedSkillBits, 0xF0);
    MapWitchHut bad       = hut;
    // 0x18 is 24 and sets bits 3 and 4. Bit 4 is spare, but bit 3 belongs to the last skill, so
    // writing it could turn on a skill that the list has off.
    bad.m_unusedSkillBits = 0x18;
    StreamFixture out(SOD);
    try {
        bad.writeBinary(out.stream());
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "The witch hut's unused skill bits 24 take bits of its 28 skills");
    }
}

TEST(MapObjectBinary, QuestWriteFailures)
{
    MapQuest quest;
    // The cast makes a value outside the known missions, which the writer has to reject just as
    // the reader rejects a stored 11.
    quest.m_missionType = static_cast<MapQuest::Mission>(11);
    StreamFixture out(SOD);
    EXPECT_THROW(quest.writeBinary(out.stream()), std::runtime_error);

    quest.m_missionType       = MapQuest::Mission::WAIT_FOR_DAY_OR_BE_CLASS;
    // The known kinds are 0 and 1. The text has the same form as the one the reader gives for a
    // stored 2.
    quest.m_dayClassDetermine = 3;
    try {
        quest.writeBinary(out.stream());
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "unknown 10-Mission value:3");
    }
}

TEST(MapObjectBinary, PrepareArraysSizesForTheFormat)
{
    const MapFormatFeatures features = SOD.features();
    MapHero                 hero;
    hero.prepareArrays(features);
    EXPECT_EQ(hero.m_spellSet.m_spells.size(), 70u);
    EXPECT_EQ(hero.m_primSkillSet.m_primSkills.size(), 4u);
    EXPECT_EQ(hero.m_artSet.m_mainSlots.size(), 16u);
    EXPECT_EQ(hero.m_garison.m_stacks, std::vector<H3MStack>(7));

    MapTown town;
    town.prepareArrays(ROE.features());
    // A ROE town body holds a single spell set, so this list is prepared empty and not with nine
    // zero bytes.
    EXPECT_TRUE(town.m_obligatorySpells.empty());
    // A town keeps its spells as nine packed bytes, while the hero above has one entry for each of
    // 70 spells. Buildings have one entry each: 48 of them make the six bytes in the file.
    EXPECT_EQ(town.m_possibleSpells.size(), 9u);
    EXPECT_EQ(town.m_builtBuildings.size(), 48u);

    MapEvent event;
    event.prepareArrays(features);
    EXPECT_EQ(event.m_players.size(), 8u);
    EXPECT_EQ(event.m_reward.m_resourceSet.m_resourceAmount.size(), 7u);
    // A prepared event writes without error.
    EXPECT_FALSE(written(event, SOD).empty());
}

// A record read without its optional parts has the fixed lists a converted record is prepared with,
// so a map converted to the legacy form and read back compares equal.
TEST(MapObjectBinary, UnreadPartsKeepTheirPreparedSizes)
{
    // The message flag is 0, so the body holds no resources, yet the list must still have its
    // prepared size.
    const auto monster = readBody(SOD, 54, 0, Bytes().u32(0).u16(5).u8(0).u8(0).u8(0).u8(0).zeros(2));
    MapMonster prepared;
    prepared.prepareArrays(SOD.features());
    EXPECT_EQ(as<MapMonster>(*monster).m_resourceSet, prepared.m_resourceSet);

    const auto resource = readBody(SOD, 79, 0, Bytes().u8(0).u32(3).zeros(4));
    // No guards are read, but the army still has seven default stacks, the number writeStackSet
    // insists on.
    EXPECT_EQ(as<MapResource>(*resource).m_message.m_guards.m_creatures.m_stacks, std::vector<H3MStack>(7));
}
