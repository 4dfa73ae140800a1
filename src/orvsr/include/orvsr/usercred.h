#ifndef ORVSR_USERCRED_H
#define ORVSR_USERCRED_H
/*
 * User names that carry the password inside them: the local name, a
 * separator, the password encrypted with AES-128-CBC and written in base64,
 * and, for the realm form, the realm readable at the end.
 *
 * Strings are NUL-terminated byte strings in the system ANSI code page.
 * Every failure gives a null record; records are released with
 * orv_usercred_free, which clears the user name and password first.
 *
 * The AES key and the initialisation vector must equal those of the side
 * that decodes; they come from the installation's settings through
 * orv_usercred_set_keys. Without them every encoding and decoding fails.
 */
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum orv_usercred_type {
    ORV_USERCRED_SEPAESB64 = 0,   /* no realm handling */
    ORV_USERCRED_SEPAESB64DOM = 1 /* the realm stays readable at the end */
} orv_usercred_type_t;

typedef struct orv_usercred_sepaesb64_param {
    char sepchar;
} orv_usercred_sepaesb64_param_t;

typedef struct orv_usercred_sepaesb64dom_param {
    char sepchar;
    char domchar;
} orv_usercred_sepaesb64dom_param_t;

typedef struct orv_usercred {
    char* username;
    char* password;
    char* encoded_username;
} orv_usercred_t;

#define ORV_USERCRED_KEY_SIZE 16
#define ORV_USERCRED_MAX_PASSWORD 255

/* Sets the AES-128 key and the CBC initialisation vector (16 bytes each).
 * Two null pointers clear them; a single null pointer clears them too and
 * gives 0. Returns 1 when both are set. Not thread-safe: set them from the
 * thread that encodes. */
int orv_usercred_set_keys(const unsigned char* key1, const unsigned char* iv);

orv_usercred_t* orv_usercred_encode(orv_usercred_type_t type, const char* username, const char* password);
orv_usercred_t* orv_usercred_encodex(orv_usercred_type_t type, const char* user, const char* pass, const void* param);
orv_usercred_t* orv_usercred_decode(orv_usercred_type_t type, const char* encoded_username);
orv_usercred_t* orv_usercred_decodex(orv_usercred_type_t type, const char* encoded_username, const void* param);

/* Clears and frees the strings that are set, then the record; null is ignored. */
void orv_usercred_free(orv_usercred_t* record);

/* Standard alphabet, "=" padding, no line breaks, no terminating NUL.
 * A group of four characters is written only when it fits in osz; the full
 * length goes through xsz when given. Returns the characters written. */
size_t orv_base64_encode(const unsigned char* in, size_t isz, char* out, size_t osz, size_t* xsz);

/* Four characters at a time, positions past isz read as "A", characters
 * outside the alphabet count as 63. Bytes past osz are dropped but counted
 * in xsz. Returns the bytes written. */
size_t orv_base64_decode(const char* in, size_t isz, unsigned char* out, size_t osz, size_t* xsz);

#ifdef __cplusplus
}
#endif

#endif
