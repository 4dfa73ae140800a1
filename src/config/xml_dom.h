#pragma once
// The few XML operations the configuration and the single sign-on answers
// need. They keep no state; documents and elements are shared DOM objects
// that live as long as someone holds them. Names match exactly
// (case-sensitive, no namespace handling).
#include <string>
#include <string_view>

#include "platform/xml_document.h"

class CMSXmlDomWP {
public:
    // Loads the file and checks the name of its root element; on failure
    // nothing is handed out.
    static bool LoadDocument(const std::u16string& path, std::u16string_view rootName, XmlDocument& document,
                             XmlElement& root);

    // The first direct child element named so at or after position (0-based,
    // document order). On success position is that child's index; on failure
    // it has moved past the last child.
    static bool FindChildElement(const XmlElement& parent, std::u16string_view name, long& position, XmlElement& found);

    // The text of the first descendant named so (any depth, document order).
    static bool GetChildText(const XmlElement& element, std::u16string_view name, std::u16string& text);

    // The value of the node's first text child; CDATA and other nodes are
    // not text. An element without a text child has none.
    static bool GetNodeText(const XmlNode& node, std::u16string& text);

    // A new document whose document element is named so.
    static bool CreateDocument(std::u16string_view rootName, XmlDocument& document, XmlElement& root);

    // A new element appended as the parent's last child.
    static bool AppendElement(XmlElement& parent, std::u16string_view name, XmlElement& appended);

    // Like AppendElement, with the given text inside.
    static bool AppendTextElement(XmlElement& parent, std::u16string_view name, std::u16string_view text);
};
