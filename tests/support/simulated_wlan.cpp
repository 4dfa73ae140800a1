/*
 * Puts the provider library and its state file into a folder and reads that state back. Writing
 * and reading share one path function and the simulator's own format and parse functions, so a
 * test can change or check the interfaces without copying the library again.
 */
#include "support/simulated_wlan.h"

#include <stdexcept>

#include "support/temp_folder.h"

void InstallSimulatedWlan(const std::filesystem::path& provider, const std::filesystem::path& folder,
                          const std::vector<SimulatedInterface>& interfaces)
{
    // Renamed into place: a library still mapped keeps its own file.
    const auto target = folder / NVXWLAN_LIBRARY_NAME;
    auto copy = target;
    // This extends the file name instead of adding a folder level, so the rename stays within one
    // folder and replaces the target in one step.
    copy += ".new";
    std::filesystem::copy_file(provider, copy, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(copy, target);
    WriteSimulatedWlanState(folder, interfaces);
}

std::filesystem::path SimulatedWlanStateFile(const std::filesystem::path& folder)
{
    return folder / kSimulatorStateFile;
}

void WriteSimulatedWlanState(const std::filesystem::path& folder, const std::vector<SimulatedInterface>& interfaces)
{
    WriteWholeFile(SimulatedWlanStateFile(folder), FormatSimulatorState(interfaces));
}

std::vector<SimulatedInterface> ReadSimulatedWlanState(const std::filesystem::path& folder)
{
    std::vector<SimulatedInterface> interfaces;
    const auto file = SimulatedWlanStateFile(folder);
    if (!std::filesystem::is_regular_file(file) || !ParseSimulatorState(ReadWholeFile(file), interfaces))
        throw std::runtime_error("no readable WLAN simulator state in " + folder.string());
    return interfaces;
}
