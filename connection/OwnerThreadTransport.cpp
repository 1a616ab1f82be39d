/*
 * Moves the inner transport's chunks and hang-ups to the owner's thread through FCalls. Each
 * posted call carries the generation read when it was posted. Open, Close and RxPurge raise that
 * number, so a call that runs later with an older one does nothing.
 */
#include "connection/OwnerThreadTransport.h"

#include "platform/CrossThreadCall.h"

#include <string>

TOwnerThreadTransport::TOwnerThreadTransport(std::unique_ptr<TByteTransport> inner)
    : FInner(std::move(inner)), FCalls(std::make_unique<TCrossThreadCall>()) {
    FInner->SetReceiveHandler([this](char* bytes, uint32_t size) {
        // Kept whole, zero byte included: a zero inside the chunk marks lost bytes.
        auto chunk = std::make_shared<std::string>(bytes, std::size_t(size) + 1);
        const uint64_t generation = FGeneration.load(std::memory_order_acquire);
        FCalls->Post([this, chunk, generation] {
            if (generation != FGeneration.load(std::memory_order_acquire) || !FReceived)
                return;
            FReceived(&(*chunk)[0], uint32_t(chunk->size() - 1));
        });
    });
    FInner->SetHangUpHandler([this] {
        const uint64_t generation = FGeneration.load(std::memory_order_acquire);
        FCalls->Post([this, generation] {
            // After the chunks that came before it, which were posted first.
            if (generation == FGeneration.load(std::memory_order_acquire) && FHangUp)
                FHangUp();
        });
    });
}

TOwnerThreadTransport::~TOwnerThreadTransport() {
    // FCalls is destroyed before FInner, so the inner transport is closed while its handlers can
    // still post.
    FInner->Close();
}

std::optional<TTransportFailure> TOwnerThreadTransport::Open(const std::string& address) {
    // Raised before the inner open, so what arrives during it already carries the new number.
    FGeneration.fetch_add(1, std::memory_order_acq_rel);
    return FInner->Open(address);
}

void TOwnerThreadTransport::Close() {
    FInner->Close();
    // Raised after the inner close, so chunks posted while it was closing are dropped too.
    FGeneration.fetch_add(1, std::memory_order_acq_rel);
}

void TOwnerThreadTransport::RxPurge() {
    FInner->RxPurge();
    FGeneration.fetch_add(1, std::memory_order_acq_rel);
}
