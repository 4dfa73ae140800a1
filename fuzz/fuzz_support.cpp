/*
 * Gives fuzz targets one scratch folder per process and a check that ends the run when a property
 * breaks. The folder is made on the first call that needs it and shared by later ones, so a file
 * written under a name replaces what an earlier input left there.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "base/text.h"

namespace {

class Scratch {
public:
    Scratch()
    {
        std::string pattern = (Parent() / "nvx-fuzz-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's, so the string must be writable.
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make the scratch folder");
        folder_ = pattern;
    }
    ~Scratch()
    {
        std::error_code ignored;
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::filesystem::path& Folder() const { return folder_; }

private:
    // Memory-backed when the system has such a folder: the writers under
    // test flush every file they write, which on a disk slows each run
    // down to a few dozen a second.
    static std::filesystem::path Parent()
    {
        const std::filesystem::path memory = "/dev/shm";
        return ::access(memory.c_str(), W_OK | X_OK) == 0 ? memory : std::filesystem::temp_directory_path();
    }

    std::filesystem::path folder_;
};

}  // namespace

const std::filesystem::path& ScratchFolder()
{
    static const Scratch scratch;
    return scratch.Folder();
}

std::u16string ScratchPath(std::string_view name)
{
    return FromUtf8((ScratchFolder() / name).string());
}

std::u16string WriteScratchFile(std::string_view name, const uint8_t* data, size_t size)
{
    std::ofstream out(ScratchFolder() / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the buffer, so a late write failure still shows in good().
    out.close();
    Require(out.good(), "the input could not be written to the scratch folder");
    return ScratchPath(name);
}

std::u16string InputText(const uint8_t* data, size_t size)
{
    return FromUtf8({reinterpret_cast<const char*>(data), size});
}

void Require(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "property broken: %s\n", what);
    // Raises SIGABRT, which libFuzzer reports as a crash; static destructors don't run, so the
    // scratch folder stays.
    std::abort();
}
