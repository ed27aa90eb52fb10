#include "XmlTestUtil.h"

#include <gtest/gtest.h>

#include <memory>

using namespace duz;
using namespace duz::io;
using namespace xmltest;

namespace
{

struct NodeCase
{
    const char* input;
    std::vector<std::string> expected;
};

// The node sequence of every document. Each one is read by the 8-, 16- and
// 32-bit readers from every source layout, and all must agree.
const NodeCase kNodeCases[] = {
    // Elements written empty come out as a start and an end node.
    {"<a/>", {"E/:a", "/:a"}},
    {"<a />", {"E/:a", "/:a"}},
    {"<a x='1'/>", {"E/:a[x=1]", "/:a"}},
    {"<a></a>", {"E:a", "/:a"}},
    // An end tag's name is everything up to ">", spaces included.
    {"<a></a >", {"E:a", "/:a "}},
    {"<a x='1' y=\"2\">t</a>", {"E:a[x=1,y=2]", "T:t", "/:a"}},
    {"<a\tx = '1'\n/>", {"E/:a[x=1]", "/:a"}},
    // A quote of the other kind is part of the value.
    {"<a x=\"it's\" y='say \"hi\"'/>", {"E/:a[x=it's,y=say \"hi\"]", "/:a"}},
    // The name of an attribute is as written, the value has entities replaced.
    {"<a N='&lt;&amp;&gt;&quot;&apos;'/>", {"E/:a[N=<&>\"']", "/:a"}},
    // Whitespace runs between tags: up to two whitespace characters are
    // passed over, three or more make a text node, untrimmed.
    {"<a>\n<b/></a>", {"E:a", "E/:b", "/:b", "/:a"}},
    {"<a>\r\n<b/></a>", {"E:a", "E/:b", "/:b", "/:a"}},
    {"<a>\n\t\t<b/></a>", {"E:a", "T:\n\t\t", "E/:b", "/:b", "/:a"}},
    {"<a>   </a>", {"E:a", "T:   ", "/:a"}},
    {"<a> x</a>", {"E:a", "T: x", "/:a"}},
    {"<a>x</a>", {"E:a", "T:x", "/:a"}},
    // Declarations and processing instructions are unknown nodes.
    {"<?xml version=\"1.0\"?><a/>", {"U", "E/:a", "/:a"}},
    // "<!" nodes are comments: three characters cut in front, two behind.
    {"<!-- x --><a/>", {"C: x ", "E/:a", "/:a"}},
    {"<!---->", {"C:"}},
    {"<!>", {"C:"}},
    {"<!DOCTYPE x><a/>", {"C:CTYPE", "E/:a", "/:a"}},
    {"<!DOCTYPE x [<!ENTITY e 'v'>]><a/>", {"C:CTYPE x [<!ENTITY e 'v'", "E/:a", "/:a"}},
    {"<!-- <b>no</b> -->", {"C: <b>no</b> "}},
    {"<!-- &amp; -->", {"C: &amp; "}},
    // CDATA: no entity replacement, ends at the first "]]>".
    {"<![CDATA[a<b]]>", {"D:a<b"}},
    {"<![CDATA[&amp;]]>", {"D:&amp;"}},
    {"<![CDATA[]]>", {"D:"}},
    {"<![CDATA[x]]]>", {"D:x]"}},
    {"<![CDATA[abc", {"D:"}},
    {"<a><![CDATA[x]]></a>", {"E:a", "D:x", "/:a"}},
    // Text after the last tag is never reported.
    {"<a/>tail", {"E/:a", "/:a"}},
    {"hello", {}},
    {"", {}},
    // An unquoted value ends the tag: the node keeps the previous name and no
    // attributes, and the document ends there.
    {"<b/><a v=x>", {"E/:b", "/:b", "E:b"}},
    {"<b/><a w='1' v=x>", {"E/:b", "/:b", "E:b[w=1]"}},
    {"<b/><a v='x>", {"E/:b", "/:b", "E:b"}},
    // Constructs cut off by the end of the text give no node.
    {"<a/><b", {"E/:a", "/:a"}},
    {"<a/><b x", {"E/:a", "/:a"}},
    {"<a></a", {"E:a"}},
    {"<a/><?xml", {"E/:a", "/:a"}},
    {"<a/><!-- x", {"E/:a", "/:a"}},
    {"<a/><![CD", {"E/:a", "/:a", "D:a"}},
    {"<a /", {"E/:a", "/:a"}},
    // A text node ends at "<"; what follows is read as a tag, here one whose
    // attribute name runs into the end of the text.
    {"<a>1 < 2</a>", {"E:a", "T:1 "}},
};

template <class char_type>
void checkAllLayouts(const NodeCase& c)
{
    const Layout layouts[] = {Layout::Bytes8, Layout::Utf16LE, Layout::Utf16BE, Layout::Utf32LE, Layout::Utf32BE};
    for (Layout layout : layouts)
    {
        SCOPED_TRACE(::testing::Message() << "layout " << static_cast<int>(layout) << ", reader width "
                                          << sizeof(char_type));
        std::unique_ptr<CXMLReaderImpl<char_type, IXMLBase>> reader(readerOver<char_type>(encode(widen(c.input), layout)));
        EXPECT_EQ(nodes(*reader), c.expected);
        EXPECT_FALSE(reader->read()) << "a finished reader stays finished";
    }
}

TEST(XMLReaderNodes, SequencesAgreeForEveryWidthAndLayout)
{
    for (const NodeCase& c : kNodeCases)
    {
        SCOPED_TRACE(c.input);
        checkAllLayouts<c8>(c);
        checkAllLayouts<char16>(c);
        checkAllLayouts<char32>(c);
        checkAllLayouts<wchar_t>(c);
    }
}

TEST(XMLReaderNodes, EmptyElementFlagAndAttributesAcrossItsTwoNodes)
{
    std::unique_ptr<CXMLReaderImpl<c8, IXMLBase>> r(readerOver<c8>(encode(widen("<a x='1'/>"), Layout::Bytes8)));
    EXPECT_EQ(r->getNodeType(), EXNK_NONE);
    ASSERT_TRUE(r->read());
    EXPECT_EQ(r->getNodeType(), EXNK_ELEMENT);
    EXPECT_TRUE(r->isEmptyElement());
    EXPECT_EQ(r->getAttributeCount(), 1);
    ASSERT_TRUE(r->read());
    EXPECT_EQ(r->getNodeType(), EXNK_ELEMENT_END);
    EXPECT_FALSE(r->isEmptyElement());
    EXPECT_STREQ(r->getNodeName(), "a");
    EXPECT_EQ(r->getAttributeCount(), 0);
    EXPECT_FALSE(r->read());
}

TEST(XMLReaderNodes, TextCommentAndUnknownNodesKeepTheElementsAttributes)
{
    std::unique_ptr<CXMLReaderImpl<c8, IXMLBase>> r(
        readerOver<c8>(encode(widen("<a x='1'>text<!--c--><?pi?><![CDATA[d]]></a>"), Layout::Bytes8)));
    ASSERT_TRUE(r->read());
    for (E_XML_NODE_KIND kind : {EXNK_TEXT, EXNK_COMMENT, EXNK_UNKNOWN, EXNK_CDATA})
    {
        ASSERT_TRUE(r->read());
        EXPECT_EQ(r->getNodeType(), kind);
        EXPECT_EQ(r->getAttributeCount(), 1) << "node kind " << kind;
        EXPECT_STREQ(r->getAttributeValue("x"), "1");
    }
    ASSERT_TRUE(r->read());
    EXPECT_EQ(r->getNodeType(), EXNK_ELEMENT_END);
    EXPECT_EQ(r->getAttributeCount(), 0);
}

TEST(XMLReaderNodes, UnknownNodeKeepsThePreviousName)
{
    std::unique_ptr<CXMLReaderImpl<c8, IXMLBase>> r(readerOver<c8>(encode(widen("<?xml?><a/><?pi?>"), Layout::Bytes8)));
    ASSERT_TRUE(r->read());
    EXPECT_EQ(r->getNodeType(), EXNK_UNKNOWN);
    EXPECT_STREQ(r->getNodeName(), "");
    ASSERT_TRUE(r->read());
    ASSERT_TRUE(r->read());
    ASSERT_TRUE(r->read());
    EXPECT_EQ(r->getNodeType(), EXNK_UNKNOWN);
    EXPECT_STREQ(r->getNodeName(), "a");
}

// Text nodes (and attribute values) have the five named entities replaced in
// one pass; nothing else is touched.
TEST(XMLReaderEntities, Table)
{
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"x &lt; y", "x < y"},
        {"&lt;b", "<b"},
        {"&amp;lt;", "&lt;"},
        {"&amp;&amp;", "&&"},
        {"&quot;&apos;&gt;", "\"'>"},
        {"&#65;", "&#65;"},
        {"&nbsp;", "&nbsp;"},
        {"&LT;", "&LT;"},
        {"&lt", "&lt"},
        {"a &", "a &"},
        {"ab&", "ab&"},
        {"a&lt;", "a<"},
        {"x&l;", "x&l;"},
        {"&&lt;", "&<"},
    };
    for (const auto& c : cases)
    {
        const std::string doc = std::string("<a>") + c.text + "</a>";
        std::unique_ptr<CXMLReaderImpl<wchar_t, IXMLBase>> r(readerOver<wchar_t>(encode(widen(doc), Layout::Bytes8)));
        ASSERT_TRUE(r->read());
        ASSERT_TRUE(r->read()) << c.text;
        EXPECT_EQ(r->getNodeType(), EXNK_TEXT);
        EXPECT_EQ(ascii(r->getNodeData()), c.expected) << c.text;

        const std::string attr = std::string("<a v='") + c.text + "'/>";
        std::unique_ptr<CXMLReaderImpl<c8, IXMLBase>> a(readerOver<c8>(encode(widen(attr), Layout::Bytes8)));
        ASSERT_TRUE(a->read());
        EXPECT_STREQ(a->getAttributeValue("v"), c.expected) << c.text;
    }
}

TEST(XMLReaderAttributes, LookupsAndMissingAttributes)
{
    std::unique_ptr<CXMLReaderImpl<c8, IXMLBase>> r(readerOver<c8>(
        encode(widen("<a name='x' f='2.9' n='-2.9' name='second' Big='1e3' big='1.5e3' z=''/>"), Layout::Bytes8)));
    ASSERT_TRUE(r->read());
    ASSERT_EQ(r->getAttributeCount(), 7);

    // Exact, case-sensitive names; the first of two equal names wins.
    EXPECT_STREQ(r->getAttributeValue("name"), "x");
    EXPECT_EQ(r->getAttributeValue("Name"), nullptr);
    EXPECT_EQ(r->getAttributeValue(static_cast<const c8*>(nullptr)), nullptr);
    EXPECT_STREQ(r->getAttributeValue(3), "second");
    EXPECT_STREQ(r->getAttributeName(4), "Big");

    EXPECT_EQ(r->getAttributeName(-1), nullptr);
    EXPECT_EQ(r->getAttributeName(7), nullptr);
    EXPECT_EQ(r->getAttributeValue(-1), nullptr);
    EXPECT_EQ(r->getAttributeValue(7), nullptr);

    const c8* safe = r->getAttributeValueSafe("missing");
    ASSERT_NE(safe, nullptr);
    EXPECT_STREQ(safe, "");
    EXPECT_STREQ(r->getAttributeValueSafe("f"), "2.9");
    EXPECT_STREQ(r->getAttributeValue("z"), "");

    EXPECT_FLOAT_EQ(r->getAttributeValueAsFloat("f"), 2.9f);
    EXPECT_FLOAT_EQ(r->getAttributeValueAsFloat(1), 2.9f);
    EXPECT_EQ(r->getAttributeValueAsInt("f"), 2);
    EXPECT_EQ(r->getAttributeValueAsInt("n"), -2);
    EXPECT_EQ(r->getAttributeValueAsInt(2), -2);
    // The number reader takes an exponent only after a fraction.
    EXPECT_FLOAT_EQ(r->getAttributeValueAsFloat("Big"), 1.f);
    EXPECT_FLOAT_EQ(r->getAttributeValueAsFloat("big"), 1500.f);

    EXPECT_FLOAT_EQ(r->getAttributeValueAsFloat("missing"), 0.f);
    EXPECT_EQ(r->getAttributeValueAsInt("missing"), 0);
    EXPECT_FLOAT_EQ(r->getAttributeValueAsFloat(-1), 0.f);
    EXPECT_EQ(r->getAttributeValueAsInt(99), 0);
}

TEST(XMLReaderAttributes, NumbersBeyondIntAreClampedNotUndefined)
{
    std::unique_ptr<CXMLReaderImpl<c8, IXMLBase>> r(
        readerOver<c8>(encode(widen("<a h='3.0e20' l='-3.0e20' m='4294967295'/>"), Layout::Bytes8)));
    ASSERT_TRUE(r->read());
    EXPECT_EQ(r->getAttributeValueAsInt("h"), 2147483647);
    EXPECT_EQ(r->getAttributeValueAsInt("l"), -2147483647 - 1);
    EXPECT_EQ(r->getAttributeValueAsInt("m"), 2147483647);
}

// Wide values are narrowed to their low 8 bits before being read as numbers.
TEST(XMLReaderAttributes, WideValuesAreNarrowedForNumbers)
{
    std::u32string doc = U"<a v='1";
    doc.push_back(static_cast<char32_t>(0x100 + '2')); // low byte '2'
    doc += U"'/>";
    std::unique_ptr<CXMLReaderImpl<wchar_t, IXMLBase>> r(readerOver<wchar_t>(encode(doc, Layout::Utf32LE)));
    ASSERT_TRUE(r->read());
    EXPECT_EQ(r->getAttributeValueAsInt(L"v"), 12);
}

// ---- encodings ----

struct FormatCase
{
    Layout layout;
    E_XML_TEXT_ENCODING source;
};

const FormatCase kFormats[] = {
    {Layout::Bytes8, EXTE_ASCII},     {Layout::Utf16LE, EXTE_UTF16_LE}, {Layout::Utf16BE, EXTE_UTF16_BE},
    {Layout::Utf32LE, EXTE_UTF32_LE}, {Layout::Utf32BE, EXTE_UTF32_BE},
};

// The text of <a v='...'>...</a> read by one reader: the characters of the
// value and of the text node, as zero-extended units.
template <class char_type>
std::pair<std::u32string, std::u32string> valueAndText(const Bytes& bytes, E_XML_TEXT_ENCODING* source = nullptr,
                                                       E_XML_TEXT_ENCODING* parser = nullptr)
{
    std::unique_ptr<CXMLReaderImpl<char_type, IXMLBase>> r(readerOver<char_type>(bytes));
    if (source)
        *source = r->getSourceFormat();
    if (parser)
        *parser = r->getParserFormat();
    std::pair<std::u32string, std::u32string> out;
    if (!r->read() || r->getAttributeCount() != 1)
        return out;
    out.first = units(r->getAttributeValue(0));
    if (!r->read())
        return out;
    out.second = units(r->getNodeData());
    return out;
}

TEST(XMLReaderEncodings, ByteOrderMarksAndParserFormats)
{
    const std::u32string doc = U"<a v='x'>yz</a>";
    for (const FormatCase& f : kFormats)
    {
        SCOPED_TRACE(static_cast<int>(f.layout));
        E_XML_TEXT_ENCODING source, parser;
        auto r8 = valueAndText<c8>(encode(doc, f.layout), &source, &parser);
        EXPECT_EQ(source, f.source);
        EXPECT_EQ(parser, EXTE_UTF8);
        EXPECT_EQ(r8.first, U"x");
        EXPECT_EQ(r8.second, U"yz");
        valueAndText<char16>(encode(doc, f.layout), &source, &parser);
        EXPECT_EQ(source, f.source);
        EXPECT_EQ(parser, EXTE_UTF16_LE);
        valueAndText<char32>(encode(doc, f.layout), &source, &parser);
        EXPECT_EQ(parser, EXTE_UTF32_LE);
        valueAndText<wchar_t>(encode(doc, f.layout), &source, &parser);
        EXPECT_EQ(source, f.source);
        EXPECT_EQ(parser, EXTE_UTF32_LE);
    }
}

// One source unit gives one character: wider units are cut to the reader's
// width, narrower ones widened (8-bit ones as signed bytes). Nothing is
// decoded, so a surrogate pair stays two characters.
TEST(XMLReaderEncodings, UnitsAreWidenedAndNarrowedNotDecoded)
{
    const std::u32string text = {0xE9, 0x20AC, 0x1D11E};
    std::u32string doc = U"<a v='" + text + U"'>" + text + U"</a>";

    // 32-bit sources: every width keeps its low bits.
    for (Layout layout : {Layout::Utf32LE, Layout::Utf32BE})
    {
        EXPECT_EQ(valueAndText<wchar_t>(encode(doc, layout)).second, text);
        EXPECT_EQ(valueAndText<char32>(encode(doc, layout)).first, text);
        EXPECT_EQ(valueAndText<char16>(encode(doc, layout)).second, (std::u32string{0xE9, 0x20AC, 0xD11E}));
        EXPECT_EQ(valueAndText<c8>(encode(doc, layout)).second, (std::u32string{0xE9, 0xAC, 0x1E}));
    }

    // 16-bit sources carry the surrogate pair as two units.
    const std::u32string pair16 = {0xE9, 0x20AC, 0xD834, 0xDD1E};
    std::u32string doc16 = U"<a v='x'>" + pair16 + U"</a>";
    for (Layout layout : {Layout::Utf16LE, Layout::Utf16BE})
    {
        EXPECT_EQ(valueAndText<wchar_t>(encode(doc16, layout)).second, pair16);
        EXPECT_EQ(valueAndText<char16>(encode(doc16, layout)).second, pair16);
        EXPECT_EQ(valueAndText<c8>(encode(doc16, layout)).second, (std::u32string{0xE9, 0xAC, 0x34, 0x1E}));
    }
}

TEST(XMLReaderEncodings, EightBitSourcesWidenAsSignedBytes)
{
    // The value is the byte E9, the text the bytes FF and 80.
    const std::u32string doc = U"<a v='" + std::u32string{0xE9} + U"'>" + std::u32string{0xFF, 0x80} + U"</a>";
    EXPECT_EQ(valueAndText<wchar_t>(encode(doc, Layout::Bytes8)).second, (std::u32string{0xFFFFFFFF, 0xFFFFFF80}));
    EXPECT_EQ(valueAndText<char32>(encode(doc, Layout::Bytes8)).first, (std::u32string{0xFFFFFFE9}));
    EXPECT_EQ(valueAndText<char16>(encode(doc, Layout::Bytes8)).second, (std::u32string{0xFFFF, 0xFF80}));
    // The 8-bit reader keeps the bytes.
    EXPECT_EQ(valueAndText<c8>(encode(doc, Layout::Bytes8)).second, (std::u32string{0xFF, 0x80}));
}

TEST(XMLReaderEncodings, Utf8MarkIsNotRecognisedAndComesOutAsText)
{
    Bytes bytes = {0xEF, 0xBB, 0xBF};
    const Bytes rest = encode(U"<a/>", Layout::Bytes8);
    bytes.insert(bytes.end(), rest.begin(), rest.end());

    std::unique_ptr<CXMLReaderImpl<wchar_t, IXMLBase>> r(readerOver<wchar_t>(bytes));
    EXPECT_EQ(r->getSourceFormat(), EXTE_ASCII);
    ASSERT_TRUE(r->read());
    EXPECT_EQ(r->getNodeType(), EXNK_TEXT);
    EXPECT_EQ(units(r->getNodeData()), (std::u32string{0xFFFFFFEF, 0xFFFFFFBB, 0xFFFFFFBF}));
    ASSERT_TRUE(r->read());
    EXPECT_EQ(r->getNodeType(), EXNK_ELEMENT);
}

TEST(XMLReaderEncodings, MarkFFFE0000IsUtf32NotUtf16)
{
    std::unique_ptr<CXMLReaderImpl<wchar_t, IXMLBase>> r(readerOver<wchar_t>(Bytes{0xFF, 0xFE, 0x00, 0x00}));
    EXPECT_EQ(r->getSourceFormat(), EXTE_UTF32_LE);
    EXPECT_FALSE(r->read());
}

// Sources whose byte length is not a whole number of units still end with a
// zero character; nothing is read past the loaded bytes (the sanitizers watch).
TEST(XMLReaderEncodings, PartialTrailingUnits)
{
    for (Layout layout : {Layout::Utf16LE, Layout::Utf16BE, Layout::Utf32LE, Layout::Utf32BE})
        for (int extra = 1; extra <= 3; ++extra)
        {
            SCOPED_TRACE(::testing::Message() << static_cast<int>(layout) << " +" << extra);
            Bytes bytes = encode(U"<a/><b/>", layout);
            for (int i = 0; i < extra; ++i)
                bytes.push_back(0x41);
            const std::vector<std::string> expected = {"E/:a", "/:a", "E/:b", "/:b"};
            std::unique_ptr<CXMLReaderImpl<c8, IXMLBase>> r8(readerOver<c8>(bytes));
            EXPECT_EQ(nodes(*r8), expected);
            std::unique_ptr<CXMLReaderImpl<char16, IXMLBase>> r16(readerOver<char16>(bytes));
            EXPECT_EQ(nodes(*r16), expected);
            std::unique_ptr<CXMLReaderImpl<wchar_t, IXMLBase>> r32(readerOver<wchar_t>(bytes));
            EXPECT_EQ(nodes(*r32), expected);
        }
}

// A zero character inside the text ends the document there.
TEST(XMLReaderEncodings, ZeroCharacterEndsTheText)
{
    Bytes bytes = encode(U"<a/>", Layout::Bytes8);
    bytes.push_back(0);
    const Bytes rest = encode(U"<b/>", Layout::Bytes8);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    std::unique_ptr<CXMLReaderImpl<c8, IXMLBase>> r(readerOver<c8>(bytes));
    EXPECT_EQ(nodes(*r), (std::vector<std::string>{"E/:a", "/:a"}));
}

// ---- loading ----

TEST(XMLReaderLoading, FailedLoadsGiveAReaderWithoutText)
{
    struct
    {
        const char* what;
        s32 reportedSize;
        s32 deliverAtMost;
    } cases[] = {
        {"negative size", -1, -1},
        {"nothing delivered", 4, 0},
        {"empty source", 0, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        MemoryCallBack* cb = new MemoryCallBack(encode(U"<a/>", Layout::Bytes8));
        cb->ReportedSize = c.reportedSize;
        cb->DeliverAtMost = c.deliverAtMost;
        if (c.reportedSize == 0)
            cb->Data.clear();
        CXMLReaderImpl<wchar_t, IXMLBase> r(cb, true);
        EXPECT_FALSE(r.read());
        EXPECT_EQ(r.getNodeType(), EXNK_NONE);
        EXPECT_EQ(r.getSourceFormat(), EXTE_ASCII);
        EXPECT_EQ(r.getParserFormat(), EXTE_UTF32_LE);
    }
}

TEST(XMLReaderLoading, ShortReadIsAcceptedAndTheRestReadsAsZero)
{
    MemoryCallBack* cb = new MemoryCallBack(encode(U"<a/><b/>", Layout::Bytes8));
    cb->DeliverAtMost = 4;
    CXMLReaderImpl<c8, IXMLBase> r(cb, true);
    EXPECT_EQ(nodes(r), (std::vector<std::string>{"E/:a", "/:a"}));
}

TEST(XMLReaderLoading, OneReadCallAndTheCallbackIsDeletedOnlyWhenAsked)
{
    int destroyed = 0;
    {
        MemoryCallBack cb(encode(U"<a/>", Layout::Bytes8), &destroyed);
        CXMLReaderImpl<c8, IXMLBase> r(&cb, false);
        EXPECT_EQ(cb.Reads, 1);
        EXPECT_EQ(destroyed, 0);
        EXPECT_TRUE(r.read());
    }
    EXPECT_EQ(destroyed, 1);

    destroyed = 0;
    CXMLReaderImpl<c8, IXMLBase> r(new MemoryCallBack(encode(U"<a/>", Layout::Bytes8), &destroyed), true);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(r.read());
}

TEST(XMLReaderLoading, WithoutCallbackNothingIsLoaded)
{
    CXMLReaderImpl<char16, IXMLBase> r(nullptr, true);
    EXPECT_EQ(r.getParserFormat(), EXTE_ASCII);
    EXPECT_EQ(r.getSourceFormat(), EXTE_ASCII);
    EXPECT_FALSE(r.read());
    EXPECT_EQ(r.getNodeType(), EXNK_NONE);
    EXPECT_EQ(r.getAttributeCount(), 0);
}

TEST(XMLReaderLoading, ReferenceCountedReadersStartAtOne)
{
    CXMLReaderImpl<wchar_t, IReferenceCounted>* r = readerOver<wchar_t, IReferenceCounted>(encode(U"<a/>", Layout::Utf32LE));
    EXPECT_EQ(r->getReferenceCount(), 1);
    EXPECT_TRUE(r->read());
    EXPECT_TRUE(r->drop());
}

// A larger document with long names and values, read by every width.
TEST(XMLReaderLoading, LongDocument)
{
    std::u32string doc = U"<root>";
    for (int i = 0; i < 500; ++i)
    {
        const std::string n = std::to_string(i);
        doc += widen("\n  <item_with_a_long_name index='" + n + "' text='value &amp; more text " + n + "'>t" + n +
                     "</item_with_a_long_name>");
    }
    doc += U"\n</root>";
    for (Layout layout : {Layout::Bytes8, Layout::Utf16BE, Layout::Utf32LE})
    {
        std::unique_ptr<CXMLReaderImpl<wchar_t, IXMLBase>> r(readerOver<wchar_t>(encode(doc, layout)));
        int items = 0;
        while (r->read())
            if (r->getNodeType() == EXNK_ELEMENT && ascii(r->getNodeName()) == "item_with_a_long_name")
            {
                EXPECT_EQ(r->getAttributeValueAsInt(L"index"), items);
                EXPECT_EQ(ascii(r->getAttributeValue(L"text")), "value & more text " + std::to_string(items));
                ++items;
            }
        EXPECT_EQ(items, 500);
    }
}

} // namespace
