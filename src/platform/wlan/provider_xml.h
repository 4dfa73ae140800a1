#pragma once
// The XML that reaches a provider (profile and EAP user documents): read
// from memory, well-formed only, never loading a DTD, expanding an entity
// or touching the network. A document that brings its own DTD is refused,
// so nothing it declares is ever used. Elements are matched by namespace
// and local name, never by prefix.
#include <libxml/tree.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct XmlDocumentFree {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using ProviderXmlDocument = std::unique_ptr<xmlDoc, XmlDocumentFree>;

// Null when the text is larger than maxBytes, not well-formed or has a DTD.
ProviderXmlDocument ParseProviderXml(std::string_view text, std::size_t maxBytes);

// An element of that local name in that namespace; a null namespace
// matches any.
bool IsElement(const xmlNode* node, const char* namespaceUri, const char* localName);
// A text or CDATA node with content.
bool IsTextNode(const xmlNode* node);
// The first child element; null when there is none.
const xmlNode* FirstChildElement(const xmlNode* parent);
// The first child element of that name; null when there is none.
const xmlNode* FindChildElement(const xmlNode* parent, const char* namespaceUri, const char* localName);
// The text content of an element; none for a missing element. Its room is
// taken once and on the heap, so a secret's text is never copied while it
// grows and a wiping allocator sees it.
template <typename String = std::string>
std::optional<String> ElementText(const xmlNode* element)
{
    if (!element)
        return std::nullopt;
    std::size_t length = 0;
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (IsTextNode(child))
            length += std::char_traits<char>::length(reinterpret_cast<const char*>(child->content));
    }
    String text;
    text.reserve(std::max<std::size_t>(length, 32));
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (IsTextNode(child))
            text += reinterpret_cast<const char*>(child->content);
    }
    return text;
}

// Overwrites every text the document holds, so that freeing it leaves no
// secret behind.
void WipeDocumentText(xmlDoc* document);
