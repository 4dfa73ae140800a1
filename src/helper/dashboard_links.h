#pragma once
// The links the installed dashboard's pages hold, read by the helper itself
// from the folder it wrote: a link log-in is made only for one of them.
#include <string>
#include <string_view>
#include <vector>

// The href values of a page's tags, with the character references decoded,
// as the browser reads them.
std::vector<std::u16string> PageLinks(std::u16string_view page);

// True when a page (.htm or .html, read in the Windows-1252 code page) in
// the folder or below it holds a link whose LinkForm is linkForm. Links and
// anything but plain files and folders are never read; folders deeper than
// a package may make and pages too large for one are passed over.
bool DashboardHoldsLink(const std::string& dashboardFolder, std::u16string_view linkForm);
