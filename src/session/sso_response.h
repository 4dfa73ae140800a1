#pragma once
// The single sign-on service's answer to a log-in request, read from the
// file the request saved it to: a token (automatic log-in), an address to
// open (log-in from a link), or the server's refusal with code and message.
#include <cstdint>
#include <memory>
#include <string>

// A log-in answer is a few hundred bytes of XML; more is no answer of the
// service.
inline constexpr std::uint64_t kMaxLoginAnswerBytes = 64 * 1024;

class CSSOResponse {
public:
    virtual ~CSSOResponse() = default;

    // The server refused the log-in; code and message say why.
    bool HasError() const { return !code.empty(); }
    std::u16string GetCode() const { return code; }
    std::u16string GetMessage() const { return message; }

    std::u16string code;
    std::u16string message;
};

class CSSOPredefinedModeResponse : public CSSOResponse {
public:
    std::u16string GetToken() const { return token; }

    std::u16string token;
};

class CSSOAdHocModeResponse : public CSSOResponse {
public:
    std::u16string GetRedirectUrl() const { return redirectUrl; }

    std::u16string redirectUrl;
};

// A "single-sign-on" answer with its value, or an "error" answer with both
// code and message (HasError true). Null for anything else: no file, not
// XML, another root, the value missing, or a file too large to be an answer.
std::unique_ptr<CSSOPredefinedModeResponse> ParsePredefinedModeResponse(const std::u16string& path);
std::unique_ptr<CSSOAdHocModeResponse> ParseAdHocModeResponse(const std::u16string& path);

// Fills code and message from an "error" answer. True only when both are
// there; one that is there is stored even when the other is missing.
bool ParseErrorResponse(const std::u16string& path, CSSOResponse& response);
