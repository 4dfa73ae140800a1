#pragma once
// A small DOM over libxml2: documents and nodes with shared ownership, read
// from files that may come from the network, so the parser never loads a
// DTD, never expands an entity and never touches the network or another file.
//
// Nodes keep their document alive. Names are matched exactly (case-sensitive,
// a prefixed name only with its prefix); wide text is UTF-16.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _xmlNode;
struct XmlDocumentData;
class XmlElement;

// DOM node type numbers.
enum XmlNodeType : int {
    kXmlOtherNode = 0,
    kXmlElementNode = 1,
    kXmlTextNode = 3,
    kXmlCDataNode = 4,
    kXmlCommentNode = 8,
};

class XmlNode {
public:
    XmlNode() = default;
    explicit operator bool() const { return node_ != nullptr; }

    // kXmlElementNode, kXmlTextNode, kXmlCDataNode, kXmlCommentNode, or
    // kXmlOtherNode for the rest.
    int NodeType() const;
    // The qualified name of an element ("prefix:local"), "#text",
    // "#cdata-section", "#comment"; empty for other nodes.
    std::u16string NodeName() const;
    // The content of a text, CDATA or comment node; none for elements.
    std::optional<std::u16string> NodeValue() const;
    // Direct children in document order.
    std::vector<XmlNode> ChildNodes() const;
    // This node as an element; empty when it is no element.
    XmlElement AsElement() const;

protected:
    XmlNode(std::shared_ptr<XmlDocumentData> document, _xmlNode* node);

    std::shared_ptr<XmlDocumentData> document_;
    _xmlNode* node_ = nullptr;

    friend class XmlDocument;
};

class XmlElement : public XmlNode {
public:
    XmlElement() = default;

    std::u16string TagName() const { return NodeName(); }
    // None when the attribute is absent.
    std::optional<std::u16string> GetAttribute(std::u16string_view name) const;
    bool SetAttribute(std::u16string_view name, std::u16string_view value);
    // Every descendant (any depth) of that name, in document order.
    std::vector<XmlElement> GetElementsByTagName(std::u16string_view name) const;
    // Appends the element as the last child and returns it as it now stands
    // in this tree: an element of another document is copied in, one of this
    // document is moved. Empty on failure (for example an ancestor).
    XmlElement AppendChild(const XmlElement& child);
    // Replaces the children by one text node (none for empty text).
    bool SetText(std::u16string_view text);
    // The element and its subtree as UTF-8 markup, without an XML
    // declaration; text and attribute values escaped as XML needs.
    std::string XmlUtf8() const;

private:
    using XmlNode::XmlNode;
    friend class XmlNode;
    friend class XmlDocument;
};

class XmlDocument {
public:
    XmlDocument() = default;
    explicit operator bool() const { return data_ != nullptr; }

    // A new, empty document.
    static XmlDocument Create();
    // Reads and parses a whole file. Empty when the file cannot be read, is
    // not well-formed, or declares any entity in its DTD (such documents are
    // refused outright: nothing they name is ever read).
    static XmlDocument ParseFile(const std::u16string& path);

    // The root element, or empty.
    XmlElement DocumentElement() const;
    // An element without a namespace, not yet in the tree; empty when the
    // name is no XML name.
    XmlElement CreateElement(std::u16string_view name);
    // Makes the element the document element; false when there already is
    // one.
    bool AppendChild(const XmlElement& element);

private:
    std::shared_ptr<XmlDocumentData> data_;
};
