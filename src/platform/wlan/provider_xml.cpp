/*
 * Parses provider XML into an owned libxml2 tree and holds the helpers that walk it. A caller
 * takes the root from the parsed document, tests it with IsElement, moves down with the child
 * finders and reads text through IsTextNode. Node pointers belong to the document and die with it.
 */
#include "platform/wlan/provider_xml.h"

#include <libxml/parser.h>

#include <cstring>

#include "platform/protect_memory.h"

ProviderXmlDocument ParseProviderXml(std::string_view text, std::size_t maxBytes)
{
    // Checked first, as the parser takes an int length: maxBytes must itself fit in one.
    if (text.size() > maxBytes)
        return nullptr;
    xmlInitParser();
    constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    ProviderXmlDocument document(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, kOptions));
    if (document && document->intSubset)
        document.reset();
    return document;
}

bool IsElement(const xmlNode* node, const char* namespaceUri, const char* localName)
{
    if (!node || node->type != XML_ELEMENT_NODE || std::strcmp(reinterpret_cast<const char*>(node->name), localName))
        return false;
    if (!namespaceUri)
        return true;
    return node->ns && node->ns->href && std::strcmp(reinterpret_cast<const char*>(node->ns->href), namespaceUri) == 0;
}

const xmlNode* FirstChildElement(const xmlNode* parent)
{
    // A null parent gives null, so lookups chain without checks between them.
    const xmlNode* child = parent ? parent->children : nullptr;
    while (child && child->type != XML_ELEMENT_NODE)
        child = child->next;
    return child;
}

const xmlNode* FindChildElement(const xmlNode* parent, const char* namespaceUri, const char* localName)
{
    for (const xmlNode* child = parent ? parent->children : nullptr; child; child = child->next) {
        if (IsElement(child, namespaceUri, localName))
            return child;
    }
    return nullptr;
}

bool IsTextNode(const xmlNode* node)
{
    return (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) && node->content;
}

void WipeDocumentText(xmlDoc* document)
{
    if (!document)
        return;
    for (xmlNode* node = document->children; node;) {
        if (node->content)
            SecureWipe(node->content, std::strlen(reinterpret_cast<const char*>(node->content)));
        // The children of an entity reference belong to its declaration, so descending would leave
        // this tree.
        if (node->children && node->type != XML_ENTITY_REF_NODE) {
            node = node->children;
            continue;
        }
        // Climbs from a last sibling to the nearest ancestor that has a next one; a top-level node
        // has the document as parent, which ends the climb.
        while (node && !node->next && node->parent && node->parent != reinterpret_cast<xmlNode*>(document))
            node = node->parent;
        node = node ? node->next : nullptr;
    }
}
