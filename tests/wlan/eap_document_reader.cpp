#include "eap_document_reader.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>
#include <utility>

namespace {

// XPath 1.0 ignores a document's default namespace, so expressions need these prefixes. Matching
// goes by address; the document's own prefixes may differ.
constexpr std::pair<const char*, const char*> kNamespaces[] = {
    {"h", "http://www.microsoft.com/provisioning/EapHostUserCredentials"},
    {"c", "http://www.microsoft.com/provisioning/EapCommon"},
    {"m", "http://www.microsoft.com/provisioning/BaseEapMethodUserCredentials"},
    {"u", "http://www.microsoft.com/provisioning/BaseEapUserPropertiesV1"},
    {"p", "http://www.microsoft.com/provisioning/MsPeapUserPropertiesV1"},
    {"v", "http://www.microsoft.com/provisioning/MsChapV2UserPropertiesV1"},
};

const xmlChar* Xml(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

}  // namespace

std::optional<std::string> EapXPathValue(std::string_view document, const char* expression)
{
    constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> parsed(
        xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, nullptr, kOptions), &xmlFreeDoc);
    if (!parsed)
        return std::nullopt;
    const std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(xmlXPathNewContext(parsed.get()),
                                                                                   &xmlXPathFreeContext);
    for (const auto& [prefix, uri] : kNamespaces)
        xmlXPathRegisterNs(context.get(), Xml(prefix), Xml(uri));
    const std::string wrapped = std::string("string(") + expression + ")";
    const std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
        xmlXPathEvalExpression(Xml(wrapped.c_str()), context.get()), &xmlXPathFreeObject);
    if (!result || result->type != XPATH_STRING)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(result->stringval));
}
