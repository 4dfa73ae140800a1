// Matching rules of the XML access operations, on small files on disk.
#include "config/xml_dom.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "support/temp_folder.h"

namespace {

// Pins down the XML operations in both directions. The XmlDomTest cases write markup to doc.xml,
// read it back through CMSXmlDomWP and query the result; the XmlDomBuild cases make trees in
// memory and compare their serialised UTF-8. In a fixture test Load has to come first, as it fills
// the document and root handles that the queries use, and a further Load overwrites both the file
// and the handles. Table cases put their markup or name in the trace, so a failure tells which row
// it was.
class XmlDomTest : public ::testing::Test {
protected:
    // Writes the markup to a file and loads it with the given root name.
    bool Load(std::string_view markup, std::u16string_view rootName = u"r")
    {
        folder_.Write("doc.xml", markup);
        return CMSXmlDomWP::LoadDocument(Path(), rootName, document_, root_);
    }
    std::u16string Path() const { return folder_.Wide() + u"/doc.xml"; }

    TempFolder folder_;
    XmlDocument document_;
    XmlElement root_;
};

TEST_F(XmlDomTest, RootNameMustMatchExactly)
{
    struct Case {
        const char* markup;
        const char16_t* root;
        bool loads;
    } cases[] = {
        {"<eqa-config/>", u"eqa-config", true},
        {"<EQA-config/>", u"eqa-config", false},
        {"<eqa-config-x/>", u"eqa-config", false},
        {"<p:eqa-config xmlns:p='urn:x'/>", u"eqa-config", false},
        {"<p:eqa-config xmlns:p='urn:x'/>", u"p:eqa-config", true},
        {"<?xml version='1.0' encoding='UTF-8'?>\n<eqa-config>x</eqa-config>", u"eqa-config", true},
        {"<eqa-config>", u"eqa-config", false},            // not well-formed
        {"<eqa-config/><second/>", u"eqa-config", false},  // two roots
        {"", u"eqa-config", false},                        // no document element
        {"just text", u"eqa-config", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        document_ = {};
        root_ = {};
        EXPECT_EQ(Load(c.markup, c.root), c.loads);
        EXPECT_EQ(static_cast<bool>(document_), c.loads);
        EXPECT_EQ(static_cast<bool>(root_), c.loads);
    }
}

TEST_F(XmlDomTest, MissingFileAndFolderFailToLoad)
{
    XmlDocument document;
    XmlElement root;
    EXPECT_FALSE(CMSXmlDomWP::LoadDocument(folder_.Wide() + u"/none.xml", u"r", document, root));
    // The path of the folder itself exists but cannot be read as a document.
    EXPECT_FALSE(CMSXmlDomWP::LoadDocument(folder_.Wide(), u"r", document, root));
    EXPECT_FALSE(document);
}

TEST_F(XmlDomTest, LoadsUtf16FileWithByteOrderMark)
{
    const std::u16string text = u"\uFEFF<r><n>Zoë</n></r>";
    std::string bytes;
    // Writes the low byte first, which is little-endian UTF-16: U+FEFF becomes FF FE and "ë"
    // (U+00EB) becomes EB 00. There is no XML declaration, so the byte order mark is what tells
    // the parser the encoding.
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    ASSERT_TRUE(Load(bytes));
    std::u16string value;
    ASSERT_TRUE(CMSXmlDomWP::GetChildText(root_, u"n", value));
    EXPECT_EQ(value, u"Zoë");
}

TEST_F(XmlDomTest, FindChildElementWalksDirectChildrenFromPosition)
{
    // The children of r are numbered a 0, comment 1, b 2, text 3, a 4, x 5.
    ASSERT_TRUE(Load("<r><a>1</a><!--c--><b/>text<a>2</a><x><a>deep</a></x></r>"));
    XmlElement found;
    // Goes in as the child index to start from and comes out as the index of the match.
    long position = 0;
    ASSERT_TRUE(CMSXmlDomWP::FindChildElement(root_, u"a", position, found));
    EXPECT_EQ(position, 0);
    std::u16string text;
    ASSERT_TRUE(CMSXmlDomWP::GetNodeText(found, text));
    EXPECT_EQ(text, u"1");

    // The search includes the child at the start position, so without this step it would find the
    // same element again.
    ++position;
    ASSERT_TRUE(CMSXmlDomWP::FindChildElement(root_, u"a", position, found));
    EXPECT_EQ(position, 4);  // comment, b and the text node count as children
    ASSERT_TRUE(CMSXmlDomWP::GetNodeText(found, text));
    EXPECT_EQ(text, u"2");

    ++position;
    XmlElement untouched = found;
    // Starts at 5, where x does not match, and runs off the end.
    EXPECT_FALSE(CMSXmlDomWP::FindChildElement(root_, u"a", position, found));
    // After a miss the position equals the number of children, so a loop that goes on from it
    // finds nothing more.
    EXPECT_EQ(position, 6);  // past the last child; the deep "a" is not a child
}

// Case, length and prefix all count. The children are A 0, ab 1, p:a 2 and a 3, so "a" has to pass
// over three near matches to reach 3, while a name that is absent or empty ends at 4.
TEST_F(XmlDomTest, FindChildElementMatchesNamesExactly)
{
    ASSERT_TRUE(Load("<r xmlns:p='urn:p'><A/><ab/><p:a/><a/></r>"));
    struct Case {
        const char16_t* name;
        bool found;
        long position;
    } cases[] = {
        {u"a", true, 3}, {u"A", true, 0}, {u"ab", true, 1}, {u"p:a", true, 2}, {u"b", false, 4}, {u"", false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.name));
        long position = 0;
        XmlElement found;
        EXPECT_EQ(CMSXmlDomWP::FindChildElement(root_, c.name, position, found), c.found);
        EXPECT_EQ(position, c.position);
        // A miss must leave a fresh handle empty, so that callers can test the handle as well as
        // the result.
        EXPECT_EQ(static_cast<bool>(found), c.found);
    }
}

TEST_F(XmlDomTest, GetChildTextCases)
{
    // Each document has root r; the text of the first "url" descendant.
    struct Case {
        const char* markup;
        bool found;
        const char16_t* text;
    } cases[] = {
        {"<r><url>http://a/</url></r>", true, u"http://a/"},
        {"<r><x><y><url>deep</url></y></x><url>second</url></r>", true, u"deep"},  // document order, any depth
        {"<r><url></url><url>later</url></r>", false, u""},                        // first one is empty
        {"<r><url/></r>", false, u""},
        {"<r><url>one<!--c-->two</url></r>", true, u"one"},    // first text piece only
        {"<r><url><![CDATA[hidden]]></url></r>", false, u""},  // CDATA is no text
        {"<r><url><![CDATA[c]]>after</url></r>", true, u"after"},
        {"<r><url><b>inner</b></url></r>", false, u""},  // markup only
        {"<r><url><b>inner</b>tail</url></r>", true, u"tail"},
        {"<r><URL>x</URL></r>", false, u""},  // case-sensitive
        {"<r><url>a &amp; b &lt;c&gt; &#233;</url></r>", true, u"a & b <c> \u00e9"},
        {"<r><url>  spaced  </url></r>", true, u"  spaced  "},
        {"<r><url>Зоя 日本</url></r>", true, u"Зоя 日本"},
        {"<r>url</r>", false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        ASSERT_TRUE(Load(c.markup));
        std::u16string text = u"unchanged";
        EXPECT_EQ(CMSXmlDomWP::GetChildText(root_, u"url", text), c.found);
        if (c.found) {
            EXPECT_EQ(text, c.text);
        }
    }
}

TEST_F(XmlDomTest, GetChildTextDoesNotMatchTheElementItself)
{
    ASSERT_TRUE(Load("<url>self</url>", u"url"));
    std::u16string text;
    // The search begins below the element it is given, so a root named "url" does not find itself;
    // its own text is read with GetNodeText.
    EXPECT_FALSE(CMSXmlDomWP::GetChildText(root_, u"url", text));
    EXPECT_TRUE(CMSXmlDomWP::GetNodeText(root_, text));
    EXPECT_EQ(text, u"self");
}

// The result is an optional, which keeps two cases apart: id='' gives an empty string, an absent
// attribute gives no value. Names are matched with prefix and case, so "y" does not find "x:y" and
// "Stamp" does not find "stamp".
TEST_F(XmlDomTest, AttributesAbsentOrEmpty)
{
    ASSERT_TRUE(Load("<r id='' stamp='12' x:y='z' xmlns:x='urn:x'/>"));
    EXPECT_EQ(root_.GetAttribute(u"id"), std::u16string());
    EXPECT_EQ(root_.GetAttribute(u"stamp"), u"12");
    EXPECT_EQ(root_.GetAttribute(u"x:y"), u"z");
    EXPECT_EQ(root_.GetAttribute(u"y"), std::nullopt);
    EXPECT_EQ(root_.GetAttribute(u"Stamp"), std::nullopt);
    EXPECT_EQ(root_.GetAttribute(u"sync-stamp"), std::nullopt);
}

TEST_F(XmlDomTest, NodeTypesAndValues)
{
    ASSERT_TRUE(Load("<r>t<![CDATA[c]]><!--m--><e/></r>"));
    const auto children = root_.ChildNodes();
    // Text and the CDATA section next to it stay separate nodes, which the rule that CDATA is no
    // text relies on. The size is asserted because the lines below index up to 3.
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[0].NodeType(), kXmlTextNode);
    EXPECT_EQ(children[0].NodeValue(), u"t");
    EXPECT_EQ(children[1].NodeType(), kXmlCDataNode);
    EXPECT_EQ(children[2].NodeType(), kXmlCommentNode);
    EXPECT_EQ(children[3].NodeType(), kXmlElementNode);
    // An element has no value at all, as opposed to an empty one; its text belongs to its child
    // nodes.
    EXPECT_EQ(children[3].NodeValue(), std::nullopt);
    // Converting a node that is no element gives an empty handle, so the result has to be tested
    // before use.
    EXPECT_FALSE(children[0].AsElement());
    EXPECT_EQ(children[3].AsElement().TagName(), u"e");
}

TEST_F(XmlDomTest, ElementsOutliveTheirDocumentHandle)
{
    ASSERT_TRUE(Load("<r><a>kept</a></r>"));
    XmlElement a;
    long position = 0;
    ASSERT_TRUE(CMSXmlDomWP::FindChildElement(root_, u"a", position, a));
    // Drops both other handles, leaving the inner element as the one that must keep the tree
    // alive.
    document_ = {};
    root_ = {};
    std::u16string text;
    ASSERT_TRUE(CMSXmlDomWP::GetNodeText(a, text));
    EXPECT_EQ(text, u"kept");
}

TEST(XmlDomBuild, BuildsAndSerialisesWithoutDeclaration)
{
    XmlDocument document;
    XmlElement root;
    ASSERT_TRUE(CMSXmlDomWP::CreateDocument(u"eqa-config", document, root));
    XmlElement child;
    ASSERT_TRUE(CMSXmlDomWP::AppendElement(root, u"client-config", child));
    // Escaping differs by place: in text the double quote stays as it is, while in the attribute
    // set below it becomes &quot;. In both, "&", "<" and ">" are escaped and other letters are
    // written as UTF-8, such as "é" as C3 A9.
    ASSERT_TRUE(CMSXmlDomWP::AppendTextElement(child, u"operator", u"A & B <\"é\">"));
    // Empty text adds no text node, which is why the element is written as <empty/>.
    ASSERT_TRUE(CMSXmlDomWP::AppendTextElement(child, u"empty", u""));
    XmlElement store;
    ASSERT_TRUE(CMSXmlDomWP::AppendElement(child, u"local-store", store));
    ASSERT_TRUE(store.SetAttribute(u"stamp", u"a\"b&c<d>ü"));
    // The exact comparison also rules out a declaration, indentation and line breaks.
    EXPECT_EQ(root.XmlUtf8(),
              "<eqa-config><client-config><operator>A &amp; B &lt;\"\xC3\xA9\"&gt;</operator><empty/>"
              "<local-store stamp=\"a&quot;b&amp;c&lt;d&gt;\xC3\xBC\"/></client-config></eqa-config>");
    // The subtree of an inner element alone.
    EXPECT_EQ(store.XmlUtf8(), "<local-store stamp=\"a&quot;b&amp;c&lt;d&gt;\xC3\xBC\"/>");
}

TEST(XmlDomBuild, RefusesNamesThatAreNoXmlNames)
{
    XmlDocument document;
    XmlElement root;
    // Three ways to be no name: empty, with a space inside, and starting with a digit.
    EXPECT_FALSE(CMSXmlDomWP::CreateDocument(u"", document, root));
    EXPECT_FALSE(CMSXmlDomWP::CreateDocument(u"a b", document, root));
    EXPECT_FALSE(CMSXmlDomWP::CreateDocument(u"1a", document, root));
    ASSERT_TRUE(CMSXmlDomWP::CreateDocument(u"r", document, root));
    XmlElement child;
    EXPECT_FALSE(CMSXmlDomWP::AppendElement(root, u"<x>", child));
    EXPECT_FALSE(root.SetAttribute(u"a=b", u"v"));
    // Refused calls must leave no trace: neither the child nor the attribute is in the tree.
    EXPECT_EQ(root.XmlUtf8(), "<r/>");
}

TEST(XmlDomBuild, AppendMovesWithinAndCopiesAcrossDocuments)
{
    XmlDocument first = XmlDocument::Create();
    XmlElement r = first.CreateElement(u"r");
    ASSERT_TRUE(first.AppendChild(r));
    EXPECT_FALSE(first.AppendChild(first.CreateElement(u"second")));  // one document element only
    // The returned handle stands for the node in its new place; it is empty if the append was
    // refused.
    XmlElement a = r.AppendChild(first.CreateElement(u"a"));
    XmlElement b = r.AppendChild(first.CreateElement(u"b"));
    ASSERT_TRUE(a && b);
    // r already contains a, so this would close a ring in the tree.
    EXPECT_FALSE(a.AppendChild(r));  // an ancestor cannot move below its descendant
    EXPECT_TRUE(b.AppendChild(a));   // moves a below b
    // One a remains: it has left its old place beside b, so the append moved it and made no copy.
    EXPECT_EQ(r.XmlUtf8(), "<r><b><a/></b></r>");

    XmlDocument second = XmlDocument::Create();
    XmlElement other = second.CreateElement(u"other");
    ASSERT_TRUE(other.SetText(u"x"));
    // other belongs to the second document, so a copy enters the first one, and the returned
    // handle refers to that copy.
    XmlElement inFirst = a.AppendChild(other);
    ASSERT_TRUE(inFirst);
    // Releases the second document before the first is read again; a copy that still leaned on its
    // memory would show up here.
    second = {};
    other = {};
    EXPECT_EQ(r.XmlUtf8(), "<r><b><a><other>x</other></a></b></r>");
    // Shows in the tree of r, which proves that the handle is the copy in place and not another
    // element.
    EXPECT_TRUE(inFirst.SetText(u"y"));
    EXPECT_EQ(r.XmlUtf8(), "<r><b><a><other>y</other></a></b></r>");
}

TEST(XmlDomBuild, SetTextReplacesChildrenThatStayUsable)
{
    XmlDocument document;
    XmlElement root;
    ASSERT_TRUE(CMSXmlDomWP::CreateDocument(u"r", document, root));
    XmlElement inner;
    ASSERT_TRUE(CMSXmlDomWP::AppendElement(root, u"inner", inner));
    // Takes inner out of the tree and puts one text node in its place.
    ASSERT_TRUE(root.SetText(u"plain"));
    EXPECT_EQ(root.XmlUtf8(), "<r>plain</r>");
    EXPECT_EQ(inner.TagName(), u"inner");  // still a valid handle
    ASSERT_TRUE(root.SetText(u""));
    EXPECT_EQ(root.XmlUtf8(), "<r/>");
    // A detached element can be put back. The empty text set before has removed "plain"; otherwise
    // the result would be "<r>plain<inner/></r>".
    ASSERT_TRUE(root.AppendChild(inner));
    EXPECT_EQ(root.XmlUtf8(), "<r><inner/></r>");
}

// Detached elements that hold other made elements are freed once, with the
// document (the sanitizer build catches a slip here).
TEST(XmlDomBuild, DetachedSubtreesAreFreedOnceWithTheDocument)
{
    // The handles of a round end with its closing brace, in reverse order, so the document handle
    // goes last; each round repeats the whole release.
    for (int round = 0; round < 20; ++round) {
        XmlDocument document = XmlDocument::Create();
        XmlElement root = document.CreateElement(u"r");
        ASSERT_TRUE(document.AppendChild(root));
        XmlElement outer = root.AppendChild(document.CreateElement(u"outer"));
        XmlElement inner = outer.AppendChild(document.CreateElement(u"inner"));
        // Gives the detached part three levels, each made by the document on its own, so that
        // freeing both by list and by tree would meet the same node twice.
        ASSERT_TRUE(inner.AppendChild(document.CreateElement(u"deepest")));
        ASSERT_TRUE(root.SetText(u"x"));  // detaches outer with everything below it
        // The detached part keeps its own children and can still be read.
        EXPECT_EQ(outer.XmlUtf8(), "<outer><inner><deepest/></inner></outer>");
    }
}

}  // namespace
