#pragma once
// A running digest over a sequence of files and folder trees. Each file
// enters as its own digest, not as its bytes, so only the per-file digests
// of non-empty files and their order decide the result.
#include <string>

#include "content/digest_value.h"

struct evp_md_st;
struct evp_md_ctx_st;

class CFileDigest {
public:
    CFileDigest();
    ~CFileDigest();
    CFileDigest(const CFileDigest&) = delete;
    CFileDigest& operator=(const CFileDigest&) = delete;

    // Starts the running digest; false when the crypto library does not
    // know the algorithm name ("SHA512").
    bool Init(const char* algorithm);
    // Feeds the digest of one regular file; an empty file adds nothing.
    bool AddFile(const std::u16string& path);
    // Feeds a folder tree: its files sorted by code-unit order, then its
    // subfolders in the same order. Links are never entered as folders.
    bool AddFolder(const std::u16string& path);
    // Finalises into the value (when given) and releases the context.
    bool Finish(DigestValue* value);

private:
    bool AddFileBytes(const std::string& path);
    bool AddFolderBytes(const std::string& path);

    const evp_md_st* algorithm_ = nullptr;
    evp_md_ctx_st* context_ = nullptr;
};
