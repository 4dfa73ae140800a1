/*
 * Wipes memory on request and passes news of secret blocks to one process-wide observer, held in
 * an atomic pointer that is null unless a test sets it.
 */
#include "platform/protect_memory.h"

#include <openssl/crypto.h>

#include <atomic>

namespace {

std::atomic<ISecretMemoryObserver*> secretMemoryObserver{nullptr};

}  // namespace

void SecureWipe(void* data, std::size_t size)
{
    if (data && size)
        OPENSSL_cleanse(data, size);
}

void SetSecretMemoryObserverForTesting(ISecretMemoryObserver* observer)
{
    secretMemoryObserver.store(observer);
}

void NoteSecretBlockAllocated(const void* block, std::size_t size)
{
    // Loaded once into a local, so the pointer tested is the pointer called even if another thread
    // swaps the observer in between.
    if (ISecretMemoryObserver* observer = secretMemoryObserver.load(std::memory_order_relaxed))
        observer->Allocated(block, size);
}

void NoteSecretBlockReleasing(const void* block, std::size_t size)
{
    if (ISecretMemoryObserver* observer = secretMemoryObserver.load(std::memory_order_relaxed))
        observer->Releasing(block, size);
}
