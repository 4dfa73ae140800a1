#pragma once
// Log-in templates: a request URL and a form body joined by "|", the body
// holding "<%USER%>", "<%PWD%>" and "<%APMAC%>"; and the "<%TOKEN%>"
// placeholder of links.
#include <string>
#include <string_view>

// What goes into a log-in body. User name and password are wiped from
// memory with the record, which is therefore not copied.
struct LoginCredentials {
    LoginCredentials() = default;
    ~LoginCredentials();
    LoginCredentials(const LoginCredentials&) = delete;
    LoginCredentials& operator=(const LoginCredentials&) = delete;

    std::u16string user;
    std::u16string password;
    std::u16string apMac;
};

// Splits the template at its last "|" into the request URL and the body,
// and puts the form-escaped values in place of the body's placeholders.
// Only the template's own placeholders are replaced: a value holding one is
// sent as it was typed. False, with both outputs unchanged, when the
// template holds no "|". The body holds the password: wipe it after use.
bool ExpandLoginTemplate(std::u16string_view loginTemplate, const LoginCredentials& credentials,
                         std::u16string& requestUrl, std::u16string& body);

// Replaces every "<%TOKEN%>" in the address by the token, as it is.
void InsertToken(std::u16string& address, std::u16string_view token);
