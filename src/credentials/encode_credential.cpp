#include "credentials/encode_credential.h"

#include <array>
#include <optional>

#include "base/settings.h"
#include "base/text.h"
#include "orvsr/usercred.h"
#include "platform/codepage.h"
#include "platform/protect_memory.h"

namespace {

using KeyBytes = std::array<unsigned char, ORV_USERCRED_KEY_SIZE>;

// Exactly 32 hex digits.
bool ReadKeySetting(const char* name, KeyBytes& bytes)
{
    std::optional<std::string> text = ReadSecretSetting(name);
    bool ok = text && text->size() == 2 * bytes.size();
    for (std::size_t i = 0; ok && i < bytes.size(); ++i) {
        const int high = HexDigitValue((*text)[2 * i]);
        const int low = HexDigitValue((*text)[2 * i + 1]);
        ok = high >= 0 && low >= 0;
        // "3f" gives high 3 and low 15, so the byte is 63. A negative digit value marks a
        // character that is not hex; the byte becomes 0 and the loop ends.
        bytes[i] = static_cast<unsigned char>(ok ? (high << 4) | low : 0);
    }
    if (text)
        WipeString(*text);
    return ok;
}

// Sets the library's keys for one call and clears them after it.
class EncoderKeys {
public:
    EncoderKeys()
    {
        KeyBytes key1{};
        KeyBytes iv{};
        ready_ = ReadKeySetting("key1", key1) && ReadKeySetting("iv", iv) &&
                 orv_usercred_set_keys(key1.data(), iv.data()) == 1;
        SecureWipe(key1.data(), key1.size());
        SecureWipe(iv.data(), iv.size());
    }
    // Runs even when Ready is false, because the constructor itself has completed.
    ~EncoderKeys() { orv_usercred_set_keys(nullptr, nullptr); }
    EncoderKeys(const EncoderKeys&) = delete;
    EncoderKeys& operator=(const EncoderKeys&) = delete;
    bool Ready() const { return ready_; }

private:
    bool ready_ = false;
};

}  // namespace

bool EncodeCredential(std::u16string& output, std::u16string_view user, std::u16string_view password)
{
    // The encoder takes C strings: a NUL would silently cut the password short.
    if (user.find(u'\0') != std::u16string_view::npos || password.find(u'\0') != std::u16string_view::npos)
        return false;
    const EncoderKeys keys;
    if (!keys.Ready())
        return false;

    std::string ansiUser = ToAnsi(user);
    std::string ansiPassword = ToAnsi(password);
    const orv_usercred_sepaesb64dom_param_t param{'|', '@'};
    orv_usercred_t* record =
        orv_usercred_encodex(ORV_USERCRED_SEPAESB64DOM, ansiUser.c_str(), ansiPassword.c_str(), &param);
    WipeString(ansiUser);
    WipeString(ansiPassword);
    if (!record)
        return false;
    // The text belongs to the record, so it is converted before the record is freed.
    output = FromAnsi(record->encoded_username);
    orv_usercred_free(record);
    return true;
}
