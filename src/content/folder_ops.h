#pragma once
// Folder operations of the content store. Paths use "/" separators.
#include <string>

// Removes the folder and everything in it. Links inside the tree (and a
// link standing for the folder itself) are removed as links; what they lead
// to is never touched.
bool DeleteFolderTree(const std::u16string& path);

// Creates every missing folder along the path; with isFolder false the last
// piece is a file name and is not created. Returns false when a piece after
// the first is empty, as the last one is for a path ending in "/".
bool CreateFolderPath(const std::u16string& path, bool isFolder);
