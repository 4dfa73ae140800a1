#pragma once
// Opening an address in the user's default web browser.
#include <functional>
#include <string>
#include <string_view>

// Starts xdg-open directly (no shell in between) with the address as its
// one argument, and does not wait for it. Only http and https addresses are
// handed over; anything else is refused with false, as is an opener that
// cannot be started. What the opener prints goes nowhere: its messages
// repeat the whole address, token and all. When it ends in failure, failed
// runs on a thread of its own.
bool OpenInDefaultBrowser(std::u16string_view address, std::function<void()> failed = {});

// True for an address OpenInDefaultBrowser hands over: the scheme is http or
// https (any case) followed by "://" and more, and no character is a control
// character.
bool IsBrowserAddress(std::u16string_view address);

// Tests start a program of their own instead of xdg-open; an empty path
// returns to xdg-open.
void SetBrowserOpenerForTesting(std::string program);
