/*
 * Wraps a libxml2 tree in small value handles, each a raw node pointer paired with shared
 * ownership of the document's data. Work starts from a created or parsed document; elements then
 * come from its root, from the element factory or from a walk over children, and each handle made
 * this way passes the same shared pointer on. The tree is therefore freed only when the last
 * handle goes. Nodes outside the tree are noted in a loose list that the data's destructor sorts
 * out. Failure shows as an empty handle, false or an empty value.
 */
#include "platform/xml_document.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <mutex>

#include "base/read_small_file.h"
#include "base/text.h"

// Owns the libxml2 document and the nodes that are not (or no longer) part
// of its tree: created elements not yet appended and children replaced by
// SetText. Freeing them with the document keeps every handed-out node valid
// for as long as its document lives.
struct XmlDocumentData {
    xmlDocPtr doc = nullptr;
    // Entries are candidates only: a node stays listed after it is appended, and its parent
    // pointer decides at destruction whether it still needs freeing.
    std::vector<xmlNodePtr> loose;

    explicit XmlDocumentData(xmlDocPtr document) : doc(document) {}
    ~XmlDocumentData()
    {
        // A node can be let go more than once (created, appended, replaced).
        std::sort(loose.begin(), loose.end());
        // unique drops only neighbouring duplicates, hence the sort; one left over would be freed
        // twice below.
        loose.erase(std::unique(loose.begin(), loose.end()), loose.end());
        // Pick the detached ones before freeing any: a loose node may lie
        // inside another detached one and go with it.
        std::erase_if(loose, [](xmlNodePtr node) { return node->parent != nullptr; });
        for (xmlNodePtr node : loose)
            xmlFreeNode(node);
        // Comes last, because xmlFreeNode looks into the node's document for its string dictionary
        // to tell shared names from those it must free.
        xmlFreeDoc(doc);
    }
    // A copy would free the same tree a second time.
    XmlDocumentData(const XmlDocumentData&) = delete;
    XmlDocumentData& operator=(const XmlDocumentData&) = delete;
};

namespace {

void InitialiseLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

const xmlChar* Chars(const std::string& text)
{
    // The pointer is valid only while text lives unchanged; a temporary passed in lasts until the
    // end of the calling expression.
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

std::u16string Wide(const xmlChar* text)
{
    return text ? FromUtf8(reinterpret_cast<const char*>(text)) : std::u16string();
}

// Prefix "a" and local name "b" give "a:b". A default namespace has no prefix, so its elements
// give the local name alone.
std::string QualifiedName(const xmlNode* node)
{
    std::string name;
    if (node->ns && node->ns->prefix) {
        name = reinterpret_cast<const char*>(node->ns->prefix);
        name += ':';
    }
    if (node->name)
        name += reinterpret_cast<const char*>(node->name);
    return name;
}

bool IsXmlName(const std::string& name)
{
    // xmlValidateName returns 0 for a valid name, and its second argument 0 refuses surrounding
    // blanks. A colon is allowed, so "a:b" passes.
    return !name.empty() && xmlValidateName(Chars(name), 0) == 0;
}

// Adds a match before going into its children, which yields document order, and searches inside
// matches too. The starting element itself is not tested. Recursion goes one level deeper per
// level of nesting.
void CollectByName(xmlNodePtr parent, const std::string& name, std::vector<xmlNodePtr>& found)
{
    for (xmlNodePtr child = parent->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (QualifiedName(child) == name)
            found.push_back(child);
        CollectByName(child, name, found);
    }
}

// Parser hooks: the first entity declaration stops the parse and marks the
// document refused; external subsets and entities are never resolved.
struct ParseGuard {
    bool refused = false;
};

// The context is the parser itself, as ParseFile leaves the SAX user data at its default. _private
// points to a local of ParseFile, so this hook may run only during that call.
void RefuseEntity(void* context)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    static_cast<ParseGuard*>(parser->_private)->refused = true;
    xmlStopParser(parser);
}

void OnEntityDecl(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    RefuseEntity(context);
}

void OnUnparsedEntityDecl(void* context, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*)
{
    RefuseEntity(context);
}

xmlParserInputPtr OnResolveEntity(void*, const xmlChar*, const xmlChar*)
{
    return nullptr;
}

void OnExternalSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}

void IgnoreError(void*, xmlErrorPtr) {}

// Configuration files are a few KiB; a far larger one is no configuration.
constexpr std::size_t kMaxXmlFileBytes = 16 << 20;

}  // namespace

// ---------------------------------------------------------------- XmlNode

XmlNode::XmlNode(std::shared_ptr<XmlDocumentData> document, _xmlNode* node)
    : document_(std::move(document)), node_(node)
{}

// An empty handle counts as kXmlOtherNode. NodeName, NodeValue and AsElement rely on this: any
// other result proves that node_ is not null.
int XmlNode::NodeType() const
{
    if (!node_)
        return kXmlOtherNode;
    switch (node_->type) {
    case XML_ELEMENT_NODE: return kXmlElementNode;
    case XML_TEXT_NODE: return kXmlTextNode;
    case XML_CDATA_SECTION_NODE: return kXmlCDataNode;
    case XML_COMMENT_NODE: return kXmlCommentNode;
    default: return kXmlOtherNode;
    }
}

std::u16string XmlNode::NodeName() const
{
    switch (NodeType()) {
    case kXmlElementNode: return FromUtf8(QualifiedName(node_));
    case kXmlTextNode: return u"#text";
    case kXmlCDataNode: return u"#cdata-section";
    case kXmlCommentNode: return u"#comment";
    default: return {};
    }
}

std::optional<std::u16string> XmlNode::NodeValue() const
{
    switch (NodeType()) {
    case kXmlTextNode:
    case kXmlCDataNode:
    case kXmlCommentNode: return Wide(node_->content);
    default: return std::nullopt;
    }
}

// The list is a snapshot that later edits of the tree do not change. Blank text between elements
// appears as text nodes, since ParseFile does not ask the parser to drop it.
std::vector<XmlNode> XmlNode::ChildNodes() const
{
    std::vector<XmlNode> children;
    if (!node_)
        return children;
    for (xmlNodePtr child = node_->children; child; child = child->next)
        children.push_back(XmlNode(document_, child));
    return children;
}

XmlElement XmlNode::AsElement() const
{
    if (NodeType() != kXmlElementNode)
        return {};
    return XmlElement(document_, node_);
}

// ------------------------------------------------------------- XmlElement

std::optional<std::u16string> XmlElement::GetAttribute(std::u16string_view name) const
{
    if (!node_)
        return std::nullopt;
    const std::string wanted = ToUtf8(name);
    for (xmlAttrPtr attribute = node_->properties; attribute; attribute = attribute->next) {
        // The cast works because xmlAttr and xmlNode begin with the same fields, up to and
        // including ns, and QualifiedName reads nothing beyond them.
        if (QualifiedName(reinterpret_cast<xmlNodePtr>(attribute)) != wanted)
            continue;
        // The value is a list of child nodes, joined here into a new string that the caller must
        // free. It can be null for an empty attribute; Wide makes that empty text, so present but
        // empty stays distinct from absent.
        xmlChar* value = xmlNodeListGetString(node_->doc, attribute->children, 1);
        std::u16string text = Wide(value);
        xmlFree(value);
        return text;
    }
    return std::nullopt;
}

bool XmlElement::SetAttribute(std::u16string_view name, std::u16string_view value)
{
    const std::string attributeName = ToUtf8(name);
    if (!node_ || !IsXmlName(attributeName))
        return false;
    return xmlSetProp(node_, Chars(attributeName), Chars(ToUtf8(value))) != nullptr;
}

std::vector<XmlElement> XmlElement::GetElementsByTagName(std::u16string_view name) const
{
    std::vector<XmlElement> elements;
    if (!node_)
        return elements;
    std::vector<xmlNodePtr> found;
    CollectByName(node_, ToUtf8(name), found);
    for (xmlNodePtr node : found)
        elements.push_back(XmlElement(document_, node));
    return elements;
}

XmlElement XmlElement::AppendChild(const XmlElement& child)
{
    if (!node_ || !child.node_)
        return {};
    xmlNodePtr newChild = child.node_;
    if (child.document_ != document_) {
        // The 1 copies the whole subtree. The caller's element stays where it was, and only the
        // returned handle refers to the copy.
        newChild = xmlDocCopyNode(child.node_, document_->doc, 1);
        if (!newChild)
            return {};
    } else {
        // The walk starts at this element, so appending it to itself is refused too. With a
        // holding b holding c, appending a to c visits c, b, then a and stops.
        for (xmlNodePtr up = node_; up; up = up->parent) {
            if (up == newChild)
                return {};  // an element cannot hold its own ancestor
        }
        xmlUnlinkNode(newChild);
    }
    // On failure a copy has no other holder and is freed at once, while a moved node may still
    // have handles and goes to the loose list instead.
    if (!xmlAddChild(node_, newChild)) {
        if (newChild != child.node_)
            xmlFreeNode(newChild);
        else
            document_->loose.push_back(newChild);
        return {};
    }
    return XmlElement(document_, newChild);
}

bool XmlElement::SetText(std::u16string_view text)
{
    if (!node_)
        return false;
    // Old children stay alive with the document: someone may hold them.
    while (xmlNodePtr child = node_->children) {
        // Unlinking makes the next sibling the first child, which is what ends the loop. The child
        // keeps its own subtree, so handles into it stay usable.
        xmlUnlinkNode(child);
        document_->loose.push_back(child);
    }
    if (text.empty())
        return true;
    const std::string bytes = ToUtf8(text);
    // The text is stored raw; characters such as "<" are escaped only when XmlUtf8 writes them
    // out.
    xmlNodePtr textNode = xmlNewDocTextLen(node_->doc, Chars(bytes), static_cast<int>(bytes.size()));
    if (!textNode)
        return false;
    if (!xmlAddChild(node_, textNode)) {
        xmlFreeNode(textNode);
        return false;
    }
    return true;
}

std::string XmlElement::XmlUtf8() const
{
    if (!node_)
        return {};
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer)
        return {};
    std::string markup;
    if (xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL)) {
        const long written = xmlSaveTree(save, node_);
        // xmlSaveClose flushes the remaining output, so the buffer is complete only after it. A
        // negative result from either call leaves the markup empty.
        if (xmlSaveClose(save) >= 0 && written >= 0)
            markup.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    }
    xmlBufferFree(buffer);
    return markup;
}

// ------------------------------------------------------------ XmlDocument

XmlDocument XmlDocument::Create()
{
    InitialiseLibrary();
    xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (!doc)
        return {};
    // Markup is written as UTF-8 as it is, not as character references.
    doc->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>("UTF-8"));
    XmlDocument document;
    document.data_ = std::make_shared<XmlDocumentData>(doc);
    return document;
}

XmlDocument XmlDocument::ParseFile(const std::u16string& path)
{
    InitialiseLibrary();
    std::string bytes;
    if (!ReadSmallFile(ToUtf8(path), kMaxXmlFileBytes, bytes))
        return {};

    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (!parser)
        return {};
    ParseGuard guard;
    parser->_private = &guard;
    // The new context already has the default handlers; only these are replaced, so the others
    // still build the tree.
    parser->sax->entityDecl = OnEntityDecl;
    parser->sax->unparsedEntityDecl = OnUnparsedEntityDecl;
    parser->sax->resolveEntity = OnResolveEntity;
    parser->sax->externalSubset = OnExternalSubset;
    parser->sax->serror = IgnoreError;
    // No XML_PARSE_NOENT (entities stay unexpanded), no DTD loading, no
    // network; CDATA sections stay apart from text.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    // The size fits the cast to int: kMaxXmlFileBytes is 16 << 20, or 16,777,216.
    xmlDocPtr doc = xmlCtxtReadMemory(parser, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, options);
    // Must be read before the context is freed. The document is not freed with the context and
    // needs its own release.
    const bool wellFormed = parser->wellFormed != 0;
    xmlFreeParserCtxt(parser);

    // A second test beside the hooks, made on the result: it looks for general and parameter
    // entities in the internal subset.
    const bool declaresEntities = doc && doc->intSubset && (doc->intSubset->entities || doc->intSubset->pentities);
    if (!doc || !wellFormed || guard.refused || declaresEntities) {
        // xmlFreeDoc accepts null, so this path also serves a parse that gave no document.
        xmlFreeDoc(doc);
        return {};
    }
    XmlDocument document;
    document.data_ = std::make_shared<XmlDocumentData>(doc);
    return document;
}

XmlElement XmlDocument::DocumentElement() const
{
    if (!data_)
        return {};
    xmlNodePtr root = xmlDocGetRootElement(data_->doc);
    return root ? XmlElement(data_, root) : XmlElement();
}

XmlElement XmlDocument::CreateElement(std::u16string_view name)
{
    const std::string elementName = ToUtf8(name);
    if (!data_ || !IsXmlName(elementName))
        return {};
    // No namespace is looked up: a name such as "a:b" is kept whole as the node's name, and
    // QualifiedName returns it unchanged.
    xmlNodePtr node = xmlNewDocNode(data_->doc, nullptr, Chars(elementName), nullptr);
    if (!node)
        return {};
    // Listed from the start, so an element that is never appended is still freed with the
    // document.
    data_->loose.push_back(node);
    return XmlElement(data_, node);
}

// For an element of another document the root becomes a copy and the passed handle still refers to
// the original; DocumentElement gives the new root.
bool XmlDocument::AppendChild(const XmlElement& element)
{
    if (!data_ || !element.node_ || xmlDocGetRootElement(data_->doc))
        return false;
    xmlNodePtr node = element.node_;
    if (element.document_ != data_) {
        node = xmlDocCopyNode(element.node_, data_->doc, 1);
        if (!node)
            return false;
    } else {
        xmlUnlinkNode(node);
    }
    xmlDocSetRootElement(data_->doc, node);
    return true;
}
