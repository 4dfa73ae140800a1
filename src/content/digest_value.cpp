#include "content/digest_value.h"

#include <openssl/crypto.h>

#include <cstring>

DigestValue::~DigestValue()
{
    Clear();
}

void DigestValue::Clear()
{
    OPENSSL_cleanse(bytes.data(), bytes.size());
    length = 0;
}

bool DigestValue::operator==(const DigestValue& other) const
{
    return length == other.length && length <= kMaxSize && std::memcmp(bytes.data(), other.bytes.data(), length) == 0;
}
