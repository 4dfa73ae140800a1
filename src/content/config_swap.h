#pragma once
// Saving the configuration so that a kill or a full disk at any moment
// leaves the last good saved configuration loadable: the new configuration
// and its digest are written whole beside the old pair (".new"), and only
// then renamed over it, configuration first. A save cut short is finished
// or dropped on the next load, never half taken.

class CClientConfig;

// Writes the new pair for the configuration and swaps it in.
bool SaveConfigPair(const CClientConfig& config);
// Finishes a swap a kill interrupted, or drops a new pair that was never
// complete. False only when a complete new pair could not be renamed in.
bool CompleteConfigSwap();
