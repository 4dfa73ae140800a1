/*
 * Converts between bytes and base64 text in buffers the caller supplies. Both directions keep two
 * counts, what was written and what the whole input needs, so a short buffer shows as a difference
 * between them. A null output counts as having no room, which makes such a call a way to ask for
 * the length.
 */
#include "orvsr/usercred.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

unsigned DecodeValue(char c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned>(c - 'A');
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned>(c - 'a') + 26;
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0') + 52;
    if (c == '+')
        return 62;
    // Nothing is rejected: "/", "=" and every stray character read as 63.
    return 63;
}

}  // namespace

extern "C" size_t orv_base64_encode(const unsigned char* in, size_t isz, char* out, size_t osz, size_t* xsz)
{
    if (!in)
        isz = 0;
    if (!out)
        osz = 0;
    size_t written = 0;
    size_t full = 0;
    for (size_t i = 0; i < isz; i += 3) {
        full += 4;
        // A group that does not fit is skipped; so are all after it.
        if (written + 4 > osz)
            continue;
        const unsigned b0 = in[i];
        const unsigned b1 = i + 1 < isz ? in[i + 1] : 0;
        const unsigned b2 = i + 2 < isz ? in[i + 2] : 0;
        // A lone byte 0x4D splits into 19 and 16 and becomes "TQ==".
        out[written] = kAlphabet[b0 >> 2];
        out[written + 1] = kAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
        out[written + 2] = i + 1 < isz ? kAlphabet[((b1 & 0x0F) << 2) | (b2 >> 6)] : '=';
        out[written + 3] = i + 2 < isz ? kAlphabet[b2 & 0x3F] : '=';
        written += 4;
    }
    if (xsz)
        *xsz = full;
    return written;
}

extern "C" size_t orv_base64_decode(const char* in, size_t isz, unsigned char* out, size_t osz, size_t* xsz)
{
    if (!in)
        isz = 0;
    if (!out)
        osz = 0;
    size_t written = 0;
    size_t full = 0;
    auto emit = [&](unsigned value) {
        // The counts stay equal until a byte is dropped, so the output is an unbroken prefix.
        if (written < osz && written == full)
            out[written++] = static_cast<unsigned char>(value);
        ++full;
    };
    for (size_t i = 0; i < isz; i += 4) {
        char c[4];
        // "A" stands for zero bits, not for padding: "TQ" gives 0x4D and two zero bytes, "TQ=="
        // gives 0x4D alone.
        for (size_t k = 0; k < 4; ++k)
            c[k] = i + k < isz ? in[i + k] : 'A';
        const unsigned v0 = DecodeValue(c[0]);
        const unsigned v1 = DecodeValue(c[1]);
        const unsigned v2 = DecodeValue(c[2]);
        const unsigned v3 = DecodeValue(c[3]);
        emit(((v0 << 2) | (v1 >> 4)) & 0xFF);
        if (c[2] != '=')
            emit(((v1 << 4) | (v2 >> 2)) & 0xFF);
        if (c[3] != '=')
            emit(((v2 << 6) | v3) & 0xFF);
    }
    if (xsz)
        *xsz = full;
    return written;
}
