/*
 * Reads, searches and builds XML trees, handing out documents, elements and text only after a step
 * has succeeded. Loading and creating work on local objects and move them out at the end. Text
 * lookups finish in GetNodeText, and both append functions rest on CreateDocument.
 */
#include "config/xml_dom.h"

bool CMSXmlDomWP::LoadDocument(const std::u16string& path, std::u16string_view rootName, XmlDocument& document,
                               XmlElement& root)
{
    XmlDocument loaded = XmlDocument::ParseFile(path);
    if (!loaded)
        return false;
    XmlElement element = loaded.DocumentElement();
    if (!element || element.TagName() != rootName)
        return false;
    document = std::move(loaded);
    root = std::move(element);
    return true;
}

bool CMSXmlDomWP::FindChildElement(const XmlElement& parent, std::u16string_view name, long& position,
                                   XmlElement& found)
{
    if (!parent)
        return false;
    const std::vector<XmlNode> children = parent.ChildNodes();
    const long length = static_cast<long>(children.size());
    // A negative start counts as 0; otherwise the cast to size_t below would turn it into a huge
    // index.
    if (position < 0)
        position = 0;
    // To go on after a hit, the caller must raise position by one, or the same child is found
    // again. With children a, b, a and the name a: start 0 stops at 0, start 1 stops at 2, start 3
    // fails.
    for (; position < length; ++position) {
        const XmlNode& child = children[static_cast<size_t>(position)];
        if (child.NodeType() == kXmlElementNode && child.NodeName() == name) {
            found = child.AsElement();
            return true;
        }
    }
    return false;
}

bool CMSXmlDomWP::GetChildText(const XmlElement& element, std::u16string_view name, std::u16string& text)
{
    if (!element)
        return false;
    const std::vector<XmlElement> matches = element.GetElementsByTagName(name);
    if (matches.empty())
        return false;
    // Only the first match is tried: if it has no text, the result is false even when a later
    // match has some.
    return GetNodeText(matches.front(), text);
}

bool CMSXmlDomWP::GetNodeText(const XmlNode& node, std::u16string& text)
{
    if (!node)
        return false;
    for (const XmlNode& child : node.ChildNodes()) {
        if (child.NodeType() != kXmlTextNode)
            continue;
        std::optional<std::u16string> value = child.NodeValue();
        // A first text child without a value ends the search; later text children are not
        // consulted.
        if (!value)
            return false;
        text = std::move(*value);
        return true;
    }
    return false;
}

bool CMSXmlDomWP::CreateDocument(std::u16string_view rootName, XmlDocument& document, XmlElement& root)
{
    XmlDocument created = XmlDocument::Create();
    if (!created)
        return false;
    XmlElement element = created.CreateElement(rootName);
    if (!element || !created.AppendChild(element))
        return false;
    document = std::move(created);
    root = std::move(element);
    return true;
}

bool CMSXmlDomWP::AppendElement(XmlElement& parent, std::u16string_view name, XmlElement& appended)
{
    XmlDocument scratch;
    XmlElement element;
    if (!CreateDocument(name, scratch, element))
        return false;
    // The element handed out is the one AppendChild returned, not the one made in the scratch
    // document, so AppendTextElement sets its text on the element in the parent's tree.
    XmlElement inTree = parent.AppendChild(element);
    if (!inTree)
        return false;
    appended = std::move(inTree);
    return true;
}

bool CMSXmlDomWP::AppendTextElement(XmlElement& parent, std::u16string_view name, std::u16string_view text)
{
    XmlElement element;
    if (!AppendElement(parent, name, element))
        return false;
    element.SetText(text);
    return true;
}
