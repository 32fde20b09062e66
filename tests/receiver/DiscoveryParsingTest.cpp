/*
 * Checks the text side of discovery without opening a socket: the bytes of the search request, the
 * URL taken from a reply, and the name and host taken from the XML description behind such a URL.
 * Replies and descriptions are handed over as plain byte arrays, and tables of cases pair each
 * with the result it must give or with a refusal. Most description cases are the same real file
 * with one detail changed, so the changed detail alone decides between acceptance and refusal. The
 * last test goes below parseDescription to the parser itself, to see values that a full check
 * would turn down.
 */
#include "receiver/DescriptionParser.h"
#include "receiver/SsdpSearch.h"
#include "tests/receiver/DiscoveryTestSupport.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(SsdpTest, MSearchIsTheExactDatagram)
{
    const QByteArray datagram = mSearchDatagram();
    EXPECT_EQ(datagram.size(), 129);
    EXPECT_EQ(datagram, QByteArray("M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n"
                                   "MAN: \"ssdp:discover\"\r\nMX: 1\r\n"
                                   "ST: urn:schemas-upnp-org:device:MediaRenderer:1\r\n\r\n"));
}

struct LocationCase {
    const char *name;
    // Raw bytes and not text, so that a case can carry sequences that are not valid UTF-8.
    QByteArray reply;
    const char *expected; // nullptr: no URL
};

TEST(SsdpTest, LocationComesOnlyFromAnAnswerWithAPlainHttpURL)
{
    const LocationCase cases[] = {
        {"usual", test::ssdpAnswer("http://10.0.0.5:49154/desc.xml"), "http://10.0.0.5:49154/desc.xml"},
        {"status line any case with blanks",
         "  http/1.1 200 ok \r\nLocation : http://10.0.0.5/d.xml\r\n\r\n", "http://10.0.0.5/d.xml"},
        {"header name any case", "HTTP/1.1 200 OK\r\nlOcAtIoN:http://10.0.0.5/d.xml\r\n",
         "http://10.0.0.5/d.xml"},
        {"leading colons and a colon in the value", "HTTP/1.1 200 OK\r\n::LOCATION: http://h:1/x\r\n",
         "http://h:1/x"},
        {"notify", "NOTIFY * HTTP/1.1\r\nLOCATION: http://10.0.0.5/d.xml\r\n", nullptr},
        {"other status", "HTTP/1.1 404 Not Found\r\nLOCATION: http://10.0.0.5/d.xml\r\n", nullptr},
        {"https", test::ssdpAnswer("https://10.0.0.5/d.xml"), nullptr},
        {"credentials", test::ssdpAnswer("http://user:pw@10.0.0.5/d.xml"), nullptr},
        {"user name only", test::ssdpAnswer("http://user@10.0.0.5/d.xml"), nullptr},
        {"password only", test::ssdpAnswer("http://:pw@10.0.0.5/d.xml"), nullptr},
        {"file scheme", test::ssdpAnswer("file:///etc/passwd"), nullptr},
        {"no host", test::ssdpAnswer("http:///d.xml"), nullptr},
        {"empty value", "HTTP/1.1 200 OK\r\nLOCATION:\r\n", nullptr},
        {"a later line still counts",
         "HTTP/1.1 200 OK\r\nLOCATION: https://a/x\r\nLOCATION: http://b/y\r\n", "http://b/y"},
        {"not UTF-8", "HTTP/1.1 200 OK\r\nLOCATION: http://a/\xff\xfe\r\n", nullptr},
        {"empty", "", nullptr},
    };
    for (const auto &c : cases) {
        const auto url = locationURL(c.reply);
        // The optional is compared as it is. An empty one is unequal to any URL, so a missing
        // result fails the case without being dereferenced.
        if (c.expected)
            EXPECT_EQ(url, QUrl(QLatin1String(c.expected))) << c.name;
        else
            EXPECT_FALSE(url) << c.name;
    }
}

TEST(DescriptionTest, RealDescriptionsGiveNameAndHost)
{
    // The pair holds the name first and then the bare host, without port. If a description file
    // cannot be opened, the helper returns empty bytes, and the comparison here fails.
    EXPECT_EQ(parseDescription(test::realDescription("desc_WX30.xml")),
              std::make_pair(QStringLiteral("Badezimmer"), QStringLiteral("192.168.178.26")));
    EXPECT_EQ(parseDescription(test::realDescription("desc_YSP1600.xml")),
              std::make_pair(QStringLiteral("YSP-1600 D15025"), QStringLiteral("192.168.178.22")));
}

struct DescriptionCase {
    const char *name;
    QByteArray description;
    // No value means the device is refused. A pair with an empty name is still an accepted device.
    std::optional<std::pair<QString, QString>> expected;
};

QByteArray edited(const QByteArray &from, const QByteArray &to)
{
    QByteArray d = test::realDescription();
    // Replaces every occurrence, so an opening and a closing tag change together and the XML stays
    // well formed. Text that does not occur leaves the description as it was, so the first
    // argument must match the file exactly.
    d.replace(from, to);
    return d;
}

TEST(DescriptionTest, OnlyYamahaReceiversWithTheControlInterfacePass)
{
    const auto bath = std::make_pair(QStringLiteral("Badezimmer"), QStringLiteral("192.168.178.26"));
    // Each level repeats the one before ten times: a is 10 characters, b 100 and c 1000. The name
    // is then a single reference to c.
    const QByteArray billionLaughs =
        "<?xml version=\"1.0\"?><!DOCTYPE root [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
        + test::realDescription().mid(39).replace("Badezimmer", "&c;");
    // Resolving this entity would put the contents of a local file into the name. The whole
    // description must be refused, not just the name left blank.
    const QByteArray external =
        "<?xml version=\"1.0\"?><!DOCTYPE root [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
        + test::realDescription().mid(39).replace("Badezimmer", "&x;");
    // A missing friendlyName falls back to the host, while an empty one stays empty. The CDATA
    // case counts as empty too: the element was seen, but its text was not gathered. In the
    // cut-off file, whatever was read before the break must not be used.
    const DescriptionCase cases[] = {
        {"manufacturer in any case, suffix kept",
         edited("Yamaha Corporation", "YAMAHA Corp."), bath},
        {"other manufacturer", edited("Yamaha Corporation", "Sony Corporation"), std::nullopt},
        {"no manufacturer", edited("<manufacturer>Yamaha Corporation</manufacturer>", ""),
         std::nullopt},
        {"other control version", edited("/YamahaExtendedControl/v1/", "/YamahaExtendedControl/v2/"),
         std::nullopt},
        {"control URL without trailing slash",
         edited("/YamahaExtendedControl/v1/<", "/YamahaExtendedControl/v1<"), std::nullopt},
        {"no URL base", edited("<yamaha:X_URLBase>http://192.168.178.26:80/</yamaha:X_URLBase>", ""),
         std::nullopt},
        {"URL base over https", edited("http://192.168.178.26:80/", "https://192.168.178.26/"),
         std::nullopt},
        {"URL base without host", edited("http://192.168.178.26:80/", "http:///x"), std::nullopt},
        {"URL base outside the Yamaha namespace",
         edited("yamaha:X_URLBase", "X_URLBase"), std::nullopt},
        {"no friendly name gives the host",
         edited("<friendlyName>Badezimmer</friendlyName>", ""),
         std::make_pair(QStringLiteral("192.168.178.26"), QStringLiteral("192.168.178.26"))},
        {"empty friendly name stays empty", edited("Badezimmer", ""),
         std::make_pair(QString(), QStringLiteral("192.168.178.26"))},
        {"port and path of the URL base are not used",
         edited("http://192.168.178.26:80/", "http://10.1.2.3:8080/some/path"),
         std::make_pair(QStringLiteral("Badezimmer"), QStringLiteral("10.1.2.3"))},
        {"malformed XML", test::realDescription().left(900), std::nullopt},
        {"not XML", "{\"response_code\":0}", std::nullopt},
        {"entity expansion", billionLaughs, std::nullopt},
        {"external entity", external, std::nullopt},
        {"CDATA text is not collected", edited("Badezimmer", "<![CDATA[Bad]]>"),
         std::make_pair(QString(), QStringLiteral("192.168.178.26"))},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseDescription(c.description), c.expected) << c.name;
}

TEST(DescriptionTest, LastOccurrenceOfAnElementWins)
{
    // The parser is used directly because parseDescription would refuse this input, which has
    // neither manufacturer nor URL base.
    DescriptionParser parser;
    ASSERT_TRUE(parser.parse("<root><device><friendlyName>A</friendlyName></device>"
                             "<device><friendlyName> B </friendlyName></device></root>"));
    // The second device overwrites "A", and the blanks around " B " are trimmed.
    EXPECT_EQ(parser.values().value(QStringLiteral("friendlyName")), QStringLiteral("B"));
    // Elements that hold only other elements give no text. A key that is absent and one with empty
    // text look the same here.
    EXPECT_EQ(parser.values().value(QStringLiteral("root")), QString());
}

} // namespace
} // namespace tw
