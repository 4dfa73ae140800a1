#include "platform/machine_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/protect_memory.h"
#include "platform/whole_file.h"

namespace {

// Key file: magic, value count, then per value: name length in code units,
// the name in UTF-16LE, type, data length, data. Numbers are 32-bit little-endian.
constexpr char kMagic[8] = {'N', 'V', 'X', 'K', 'E', 'Y', '1', '\n'};
constexpr std::size_t kMaxNameUnits = 16383;
constexpr std::size_t kMaxValueBytes = 1 << 20;
constexpr std::size_t kMaxKeyFileBytes = 16 << 20;

char16_t Fold(char16_t c)
{
    // Folds ASCII letters only and ignores the locale, so "Ä" and "ä" remain different names.
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool SameName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i]))
            return false;
    return true;
}

void PutNumber(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    // Lowest byte first: 0x00000102 goes out as 02 01 00 00, whatever the byte order of the
    // machine.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool Number(std::uint32_t& value)
    {
        if (bytes_.size() - at_ < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<std::uint32_t>(bytes_[at_ + i]) << (8 * i);
        at_ += 4;
        return true;
    }
    bool Bytes(std::size_t count, std::span<const std::uint8_t>& out)
    {
        // at_ never passes the end, so the subtraction cannot wrap. Testing at_ + count against
        // the size instead could overflow for a huge count.
        if (bytes_.size() - at_ < count)
            return false;
        out = bytes_.subspan(at_, count);
        at_ += count;
        return true;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

std::vector<std::uint8_t> Serialize(const std::vector<MachineValue>& values)
{
    std::vector<std::uint8_t> out(std::begin(kMagic), std::end(kMagic));
    PutNumber(out, static_cast<std::uint32_t>(values.size()));
    for (const auto& value : values) {
        PutNumber(out, static_cast<std::uint32_t>(value.name.size()));
        for (const char16_t c : value.name) {
            out.push_back(static_cast<std::uint8_t>(c & 0xFF));
            out.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        PutNumber(out, value.type);
        PutNumber(out, static_cast<std::uint32_t>(value.data.size()));
        out.insert(out.end(), value.data.begin(), value.data.end());
    }
    return out;
}

bool Parse(std::span<const std::uint8_t> bytes, std::vector<MachineValue>& values)
{
    Reader reader(bytes);
    std::span<const std::uint8_t> magic;
    std::uint32_t count = 0;
    if (!reader.Bytes(sizeof kMagic, magic) || std::memcmp(magic.data(), kMagic, sizeof kMagic) != 0 ||
        !reader.Number(count))
        return false;
    std::vector<MachineValue> parsed;
    for (std::uint32_t i = 0; i < count; ++i) {
        MachineValue value;
        std::uint32_t nameUnits = 0;
        std::uint32_t size = 0;
        std::span<const std::uint8_t> name;
        std::span<const std::uint8_t> data;
        if (!reader.Number(nameUnits) || nameUnits > kMaxNameUnits || !reader.Bytes(2 * nameUnits, name) ||
            !reader.Number(value.type) || !reader.Number(size) || size > kMaxValueBytes || !reader.Bytes(size, data))
            return false;
        for (std::size_t k = 0; k < nameUnits; ++k)
            value.name += static_cast<char16_t>(name[2 * k] | (name[2 * k + 1] << 8));
        value.data.assign(data.begin(), data.end());
        parsed.push_back(std::move(value));
    }
    if (!reader.AtEnd())
        return false;
    values = std::move(parsed);
    return true;
}

void WipeValues(std::vector<MachineValue>& values)
{
    // Goes by capacity, not size, because bytes of an earlier, longer value may still lie behind
    // the current end.
    for (auto& value : values)
        SecureWipe(value.data.data(), value.data.capacity());
    values.clear();
}

}  // namespace

bool MakePrivateFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    struct stat info {};
    // The result of create_directories is not looked at, since this check decides. lstat does not
    // follow a link, so a symbolic link in the folder's place is refused.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // chmod is called only when the mode differs, for example for a folder found with 0755; the
    // mask also covers the set-id and sticky bits.
    return (info.st_mode & 07777) == 0700 || ::chmod(folder.c_str(), 0700) == 0;
}

bool WritePrivateFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes, bool replace)
{
    return WriteFileWhole(file, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, 0600,
                          replace ? WholeFileWrite::kReplace : WholeFileWrite::kCreateOnly);
}

bool ReadPrivateFile(const std::filesystem::path& file, std::size_t limit, std::vector<std::uint8_t>& bytes)
{
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link. O_NONBLOCK
    // keeps it from waiting for a writer when the path is a FIFO, which the S_ISREG test then
    // refuses.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    // Asks about the open descriptor, not the path, so the checks apply to the very file that is
    // read. The limit is applied before the buffer is allocated.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) <= limit;
    std::vector<std::uint8_t> content;
    if (ok) {
        content.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (ok && done < content.size()) {
            const ssize_t n = ::read(fd, content.data() + done, content.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            // A read of 0 here means the file became shorter after fstat; that counts as failure,
            // so no partial content is returned.
            ok = n > 0;
            if (ok)
                done += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    if (ok)
        bytes.swap(content);
    // After the swap content holds the caller's former bytes, after a failure whatever was read so
    // far; both are wiped.
    SecureWipe(content.data(), content.capacity());
    return ok;
}

MachineKey::MachineKey(std::filesystem::path file, std::vector<MachineValue> values)
    : file_(std::move(file)), values_(std::move(values))
{}

// Values set since the last successful Flush are dropped here, not written.
MachineKey::~MachineKey()
{
    WipeValues(values_);
}

bool MachineKey::SetValue(std::u16string_view name, std::uint32_t type, const std::uint8_t* data, std::size_t size)
{
    // A null data pointer is accepted only with size 0, which stores an empty value.
    if (name.size() > kMaxNameUnits || size > kMaxValueBytes || (size && !data))
        return false;
    MachineValue* target = nullptr;
    for (auto& value : values_)
        if (SameName(value.name, name))
            target = &value;
    // A new value starts empty and then takes the same steps as a replaced one. Its address is
    // taken after push_back, which may move the stored values. A replaced value keeps the spelling
    // of its first name.
    if (!target) {
        values_.push_back(MachineValue{std::u16string(name), 0, {}});
        target = &values_.back();
    }
    target->type = type;
    // Must come before assign, which may release the old buffer for a larger one or overwrite just
    // its first bytes.
    SecureWipe(target->data.data(), target->data.capacity());
    target->data.assign(data, data + size);
    pending_ = true;
    return true;
}

bool MachineKey::Flush()
{
    if (!pending_)
        return true;
    std::vector<std::uint8_t> bytes = Serialize(values_);
    const bool ok = MakePrivateFolder(file_.parent_path()) && WritePrivateFile(file_, bytes, true);
    SecureWipe(bytes.data(), bytes.capacity());
    // After a failure pending_ stays set, so calling Flush again retries the write.
    if (ok)
        pending_ = false;
    return ok;
}

bool MachineKey::QueryValue(std::u16string_view name, std::uint32_t& type, std::uint8_t* buffer, std::size_t capacity,
                            std::size_t& size) const
{
    for (const auto& value : values_) {
        if (!SameName(value.name, name))
            continue;
        type = value.type;
        size = value.data.size();
        if (size > capacity || (size && !buffer))
            return false;
        if (size)
            std::memcpy(buffer, value.data.data(), size);
        return true;
    }
    return false;
}

MachineStore::MachineStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path MachineStore::KeyFile(std::u16string_view path) const
{
    static const char kHex[] = "0123456789abcdef";
    std::string name;
    std::size_t start = 0;
    // Walks the pieces between separators. Empty ones add nothing, so "\A\\B\" gives "a.b.reg",
    // the same file as "A\B". After the last piece start becomes size + 1, which ends the loop.
    while (start <= path.size()) {
        std::size_t end = path.find(u'\\', start);
        if (end == std::u16string_view::npos)
            end = path.size();
        const std::u16string_view piece = path.substr(start, end - start);
        if (!piece.empty()) {
            if (!name.empty())
                name += '.';
            for (const char16_t raw : piece) {
                const char16_t c = Fold(raw);
                if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-') {
                    name += static_cast<char>(c);
                } else {
                    // Four digits are written for each code unit, so a space becomes "%0020". A
                    // "." or "/" inside a piece is escaped as well: a plain dot in the result is a
                    // piece boundary, and the name cannot lead out of the folder.
                    name += '%';
                    for (int shift = 12; shift >= 0; shift -= 4)
                        name += kHex[(c >> shift) & 0xF];
                }
            }
        }
        start = end + 1;
    }
    // Longer names than the file system takes cannot be stored.
    if (name.empty() || name.size() > 200)
        return {};
    return folder_ / (name + ".reg");
}

std::optional<MachineKey> MachineStore::CreateKey(std::u16string_view path) const
{
    const std::filesystem::path file = KeyFile(path);
    if (file.empty() || !MakePrivateFolder(folder_))
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::vector<MachineValue> values;
    if (ReadPrivateFile(file, kMaxKeyFileBytes, bytes) && Parse(bytes, values)) {
        SecureWipe(bytes.data(), bytes.capacity());
        return MachineKey(file, std::move(values));
    }
    SecureWipe(bytes.data(), bytes.capacity());
    WipeValues(values);
    // Reached when the file is absent, unreadable or malformed, hence the replacing write. The
    // empty key is 12 bytes long: the 8 of the magic and a count of zero.
    if (!WritePrivateFile(file, Serialize({}), true))
        return std::nullopt;
    return MachineKey(file, {});
}

std::optional<MachineKey> MachineStore::OpenKey(std::u16string_view path) const
{
    const std::filesystem::path file = KeyFile(path);
    if (file.empty())
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::vector<MachineValue> values;
    const bool ok = ReadPrivateFile(file, kMaxKeyFileBytes, bytes) && Parse(bytes, values);
    // Wiped whether or not parsing succeeded, as the raw bytes hold the same data as the values.
    SecureWipe(bytes.data(), bytes.capacity());
    if (!ok)
        return std::nullopt;
    return MachineKey(file, std::move(values));
}

// A key that does not exist counts as a failure too, because unlink fails for it; KeyIsGone tells
// that case from a file that could not be removed.
bool MachineStore::DeleteKey(std::u16string_view path) const
{
    const std::filesystem::path file = KeyFile(path);
    if (file.empty() || ::unlink(file.c_str()) != 0)
        return false;
    SyncFolder(folder_);
    return true;
}

bool MachineStore::KeyIsGone(std::u16string_view path) const
{
    const std::filesystem::path file = KeyFile(path);
    struct stat status {};
    // Only ENOENT proves absence; an error such as EACCES leaves the question open and gives
    // false. lstat also finds a link whose target is missing.
    return !file.empty() && ::lstat(file.c_str(), &status) != 0 && errno == ENOENT;
}
